#include "Tools/DataBuilder/AnimationContent.h"
#include "Tools/DataBuilder/ContentItems.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Math/CurveKeyUtility.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Serialize/BinaryReadTransfer.h"
#include "Runtime/Objects/Serialize/BinaryWriteTransfer.h"
#include "Tools/DataBuilder/DataDescription.h"
#include "Tools/DataBuilder/TypeTreeValues.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace AnimationContentDetail
{
typedef std::function<bool(const std::string&, int32_t, const std::string&, int32_t&, std::string&)> Resolver;
using ContentItems::Item;
using ContentItems::ItemParser;

// Keeps the first error the engine logs while it lives: the clip's setters refuse through the log.
class SetterErrorCapture
{
public:
    SetterErrorCapture() : m_Previous(GetLogPreprocessHook())
    {
        s_Active = this;
        SetLogPreprocessHook(&Hook);
    }
    ~SetterErrorCapture()
    {
        SetLogPreprocessHook(m_Previous);
        s_Active = nullptr;
    }
    SetterErrorCapture(const SetterErrorCapture&) = delete;
    SetterErrorCapture& operator=(const SetterErrorCapture&) = delete;

    std::string Take()
    {
        std::string message;
        message.swap(m_Message);
        return message;
    }

private:
    static void Hook(const char* message, std::string& scriptStack, std::string& consoleStack, int errorNum,
                     std::string& file, int& line, uint32_t mode, int instanceID)
    {
        SetterErrorCapture* self = s_Active;
        if (self && self->m_Message.empty() && LogTypeForMode(mode) == kLogTypeError && message)
            self->m_Message = message;
        if (self && self->m_Previous)
            self->m_Previous(message, scriptStack, consoleStack, errorNum, file, line, mode, instanceID);
    }

    static thread_local SetterErrorCapture* s_Active;
    LogPreprocessHook m_Previous;
    std::string m_Message;
};
thread_local SetterErrorCapture* SetterErrorCapture::s_Active = nullptr;

bool ToFloat(const Item& item, float& out)
{
    if (item.kind != Item::kNumber)
        return false;
    out = float(item.number);
    return true;
}

bool ToVector(const Item& item, Vector3f& out)
{
    return item.kind == Item::kTuple && item.items.size() == 3 && ToFloat(item.items[0], out.x) &&
           ToFloat(item.items[1], out.y) && ToFloat(item.items[2], out.z);
}

bool ToVector(const Item& item, Quaternionf& out)
{
    return item.kind == Item::kTuple && item.items.size() == 4 && ToFloat(item.items[0], out.x) &&
           ToFloat(item.items[1], out.y) && ToFloat(item.items[2], out.z) && ToFloat(item.items[3], out.w);
}

bool ToVector(const Item& item, float& out) { return ToFloat(item, out); }

const char* ValueForm(const Vector3f*) { return "(x, y, z)"; }
const char* ValueForm(const Quaternionf*) { return "(x, y, z, w)"; }
const char* ValueForm(const float*) { return "a number"; }

// A list of keys (time, value) or (time, value, in slope, out slope) into the curve: given slopes
// are kept, the others smoothed as each key is added.
template<class Curve>
bool ParseKeys(const Item& list, Curve& curve, std::string& error)
{
    typedef typename Curve::Key Key;
    typedef decltype(Key().value) Value;
    if (list.kind != Item::kList)
    {
        error = "the keys are a list in [ ]";
        return false;
    }
    std::vector<Key> given;
    for (size_t i = 0; i < list.items.size(); ++i)
    {
        const Item& key = list.items[i];
        Key parsed;
        const bool shape = key.kind == Item::kTuple && (key.items.size() == 2 || key.items.size() == 4);
        if (!shape || !ToFloat(key.items[0], parsed.time) || !std::isfinite(parsed.time) ||
            !ToVector(key.items[1], parsed.value) ||
            (key.items.size() == 4 && (!ToVector(key.items[2], parsed.inSlope) || !ToVector(key.items[3], parsed.outSlope))))
        {
            error = "key " + std::to_string(i) + ": a key is (time, value) or (time, value, in slope, out slope), the "
                    "time a finite number, values and slopes " + ValueForm(static_cast<Value*>(nullptr));
            return false;
        }
        if (AddKeySmoothTangents(curve, parsed.time, parsed.value) < 0)
        {
            error = "key " + std::to_string(i) + ": a key at time " + key.items[0].text + " is given twice";
            return false;
        }
        if (key.items.size() == 4)
            given.push_back(parsed);
    }
    // Given slopes last, so the smoothing of later neighbours does not overwrite them.
    for (const auto& entry : given)
    {
        for (int k = 0; k < curve.GetKeyCount(); ++k)
            if (curve.GetKey(k).time == entry.time)
            {
                curve.SetKey(k, entry);
                break;
            }
    }
    curve.InvalidateCache();
    return true;
}

int ClassFromItem(const Item& item)
{
    if (item.kind == Item::kNumber)
        return item.number == std::floor(item.number) ? int(item.number) : -2;
    if (item.kind == Item::kWord)
        return StringToClassID(item.text.c_str());
    return -2;
}

bool Resolve(const Item& item, const Resolver& resolve, const std::string& type, int32_t& instanceID, std::string& error)
{
    if (item.kind == Item::kWord && item.text == "null")
    {
        instanceID = 0;
        return true;
    }
    std::string file;
    int32_t pathID = 0;
    if (item.kind != Item::kTuple || !ParseObjectReference(item.text, file, pathID))
    {
        error = "'" + item.text + "' is no object reference: (path ID), (file, path ID) or null";
        return false;
    }
    if (!resolve)
    {
        error = "object references cannot be resolved here";
        return false;
    }
    return resolve(file, pathID, type, instanceID, error);
}

template<class Record, class Curve>
void ReplacePathCurve(std::vector<Record>& records, const std::string& path, Curve& curve)
{
    for (Record& record : records)
        if (record.path == path)
        {
            record.curve = curve;
            return;
        }
    records.emplace_back();
    records.back().path = path;
    records.back().curve = curve;
}

// A transform curve line: "<channel> "<path>"".
bool ApplyTransformCurve(AnimationClip& clip, const std::string& channel, const std::vector<Item>& head, const Item& keys,
                         std::string& error)
{
    if (head.size() != 2 || head[1].kind != Item::kString)
    {
        error = "a transform curve is " + channel + " \"<path>\" = [keys]";
        return false;
    }
    // Run-time curve edits are for legacy clips only; the same refusal for a described one.
    if (clip.GetAnimationType() != AnimationClip::kLegacy)
    {
        error = "Can't use AnimationClip::SetCurve at Runtime on non Legacy AnimationClips";
        return false;
    }
    const std::string& path = head[1].text;
    if (channel == "localRotation")
    {
        AnimationCurveQuat curve;
        if (!ParseKeys(keys, curve, error))
            return false;
        ReplacePathCurve(clip.GetRotationCurves(), path, curve);
    }
    else
    {
        AnimationCurveVec3 curve;
        if (!ParseKeys(keys, curve, error))
            return false;
        ReplacePathCurve(channel == "localPosition" ? clip.GetPositionCurves() : clip.GetScaleCurves(), path, curve);
    }
    clip.ClipWasModified(true);
    return true;
}

// "float "<path>" <class> "<attribute>" [script]" and "pptr ..." likewise.
bool ParseBinding(const std::string& kind, const std::vector<Item>& head, const Resolver& resolve, int& classID,
                  PPtr<MonoScript>& script, std::string& error)
{
    if ((head.size() != 4 && head.size() != 5) || head[1].kind != Item::kString || head[3].kind != Item::kString)
    {
        error = "a " + kind + " curve is " + kind + " \"<path>\" <class> \"<attribute>\" [(script)] = [keys]";
        return false;
    }
    classID = ClassFromItem(head[2]);
    if (classID == -2 || (classID < 0 && head[2].kind == Item::kWord))
    {
        error = "'" + head[2].text + "' is no class";
        return false;
    }
    if (head.size() == 5)
    {
        int32_t instanceID = 0;
        if (!Resolve(head[4], resolve, "PPtr<MonoScript>", instanceID, error))
            return false;
        script = PPtr<MonoScript>(instanceID);
    }
    return true;
}

bool ApplyPPtrCurve(AnimationClip& clip, const std::vector<Item>& head, const Item& keys, const Resolver& resolve,
                    std::string& error)
{
    PPtrCurve curve;
    if (!ParseBinding("pptr", head, resolve, curve.classID, curve.script, error))
        return false;
    curve.path = head[1].text;
    curve.attribute = head[3].text;
    if (keys.kind != Item::kList)
    {
        error = "the keys are a list in [ ]";
        return false;
    }
    for (size_t i = 0; i < keys.items.size(); ++i)
    {
        const Item& key = keys.items[i];
        PPtrKeyframe frame;
        if (key.kind != Item::kTuple || key.items.size() != 2 || !ToFloat(key.items[0], frame.time) ||
            !std::isfinite(frame.time))
        {
            error = "key " + std::to_string(i) + ": an object-reference key is (time, reference)";
            return false;
        }
        if (!curve.curve.empty() && !(curve.curve.back().time < frame.time))
        {
            error = "key " + std::to_string(i) + ": the key times of an object-reference curve increase";
            return false;
        }
        int32_t instanceID = 0;
        if (!Resolve(key.items[1], resolve, "PPtr<Object>", instanceID, error))
        {
            error = "key " + std::to_string(i) + ": " + error;
            return false;
        }
        frame.value = PPtr<Object>(instanceID);
        curve.curve.push_back(frame);
    }
    if (clip.GetAnimationType() != AnimationClip::kLegacy)
    {
        error = "Can't use AnimationClip::SetCurve at Runtime on non Legacy AnimationClips";
        return false;
    }
    AnimationClip::PPtrCurves& curves = clip.GetPPtrCurves();
    auto same = std::find_if(curves.begin(), curves.end(), [&](const PPtrCurve& c) {
        return c.path == curve.path && c.attribute == curve.attribute && c.classID == curve.classID &&
               c.script == curve.script;
    });
    if (same != curves.end())
        *same = curve;
    else
        curves.push_back(curve);
    clip.ClipWasModified(true);
    return true;
}

bool ApplyEvent(AnimationClip& clip, const Item& value, const Resolver& resolve, std::string& error)
{
    AnimationEvent event;
    const std::vector<Item>& f = value.items;
    const char* form = "an event is (time, \"function\"[, \"data\"[, float[, int[, reference[, message options]]]]])";
    if (value.kind != Item::kTuple || f.size() < 2 || f.size() > 7 || !ToFloat(f[0], event.time) ||
        !std::isfinite(event.time) || f[1].kind != Item::kString || (f.size() > 2 && f[2].kind != Item::kString) ||
        (f.size() > 3 && !ToFloat(f[3], event.floatParameter)))
    {
        error = form;
        return false;
    }
    event.functionName = f[1].text;
    if (f.size() > 2)
        event.data = f[2].text;
    for (size_t i = 4; i < f.size(); ++i)
    {
        if (i == 5)
        {
            int32_t instanceID = 0;
            if (!Resolve(f[5], resolve, "PPtr<Object>", instanceID, error))
                return false;
            event.objectReferenceParameter = PPtr<Object>(instanceID);
            continue;
        }
        if (f[i].kind != Item::kNumber || f[i].number != std::floor(f[i].number) || std::fabs(f[i].number) > 2147483647.0)
        {
            error = form;
            return false;
        }
        (i == 4 ? event.intParameter : event.messageOptions) = int32_t(f[i].number);
    }
    clip.AddEvent(event);
    return true;
}

// Lays records out as the clip's blob allocator lays them out in its first block (a request takes
// the cursor rounded up to its alignment and needs align - 1 bytes to spare), over a buffer of its
// own, and keeps the block capacity that holds them all.
class BlobMeasure final : public Kinemor::memory::Allocator
{
public:
    explicit BlobMeasure(size_t capacity) : m_Storage(new uint8_t[capacity + 16]), m_Capacity(capacity)
    {
        m_Base = reinterpret_cast<uint8_t*>((uintptr_t(m_Storage.get()) + 15) & ~uintptr_t(15));
    }
    void* Allocate(size_t size, size_t align) override
    {
        const size_t slack = align - 1;
        if (slack > m_Capacity - m_Cursor || size > m_Capacity - m_Cursor - slack)
        {
            m_Exhausted = true;
            return nullptr;
        }
        const size_t start = (m_Cursor + slack) & ~slack;
        m_Required = std::max(m_Required, m_Cursor + slack + size);
        m_Cursor = start + size;
        return m_Base + start;
    }
    void Deallocate(void*) override {}
    bool IsExhausted() const { return m_Exhausted; }
    size_t GetRequired() const { return m_Required; }

private:
    std::unique_ptr<uint8_t[]> m_Storage;
    uint8_t* m_Base = nullptr;
    size_t m_Capacity;
    size_t m_Cursor = 0;
    size_t m_Required = 0;
    bool m_Exhausted = false;
};

// The block size that holds the clip's muscle clip blob as a reader builds it: the stored muscle
// clip read back into a measuring allocator. 0 when it cannot be measured.
uint32_t MeasureMuscleClipBlob(AnimationClip& clip)
{
    Kinemor::ClipMuscleConstant* muscle = clip.EnsureMuscleClip();
    if (!muscle)
        return 0;
    BinaryWriteTransfer writer;
    muscle->TransferWrite(writer, clip.GetClipAllocator());
    const std::vector<uint8_t>& bytes = writer.GetBuffer();
    for (size_t capacity = 4096 + 4 * bytes.size(); capacity <= (size_t(1) << 31); capacity *= 2)
    {
        BlobMeasure measure(capacity);
        Kinemor::ClipMuscleConstant* copy = Kinemor::memory::New<Kinemor::ClipMuscleConstant>(measure);
        if (!copy)
            continue;
        BinaryReadTransfer reader(bytes.data(), bytes.size());
        copy->TransferRead(reader, measure);
        if (measure.IsExhausted())
            continue;
        if (reader.IsCorrupted() || measure.GetRequired() > UINT32_MAX)
            return 0;
        return uint32_t(measure.GetRequired());
    }
    return 0;
}
} // namespace AnimationContentDetail

uint32_t MeasureAnimationClipMuscleBlob(Object& clip)
{
    return AnimationContentDetail::MeasureMuscleClipBlob(static_cast<AnimationClip&>(clip));
}

bool IsAnimationContentAssignment(const std::string& className, const std::string& path)
{
    if (className != "AnimationClip")
        return false;
    if (path == "event" || path == "m_WrapMode" || path == "m_SampleRate" || path == "m_Compressed")
        return true;
    const size_t space = path.find(' ');
    const std::string word = path.substr(0, space);
    return space != std::string::npos &&
           (word == "localPosition" || word == "localRotation" || word == "localScale" || word == "float" || word == "pptr");
}

bool ApplyAnimationContent(Object& object, const std::vector<DataFieldAssignment>& assignments,
                           const AnimationContentDetail::Resolver& resolve, int& errorLine, std::string& error)
{
    using namespace AnimationContentDetail;
    AnimationClip& clip = static_cast<AnimationClip&>(object);
    for (const DataFieldAssignment& assignment : assignments)
    {
        if (!IsAnimationContentAssignment("AnimationClip", assignment.path))
            continue;
        errorLine = assignment.line;
        std::string reason;
        std::vector<Item> head;
        Item value;
        if (!ItemParser(assignment.path).ParseSequence(head, reason) || !ItemParser(assignment.value).ParseWhole(value, reason))
        {
            error = assignment.path.substr(0, assignment.path.find(' ')) + ": " + reason;
            return false;
        }
        const std::string& kind = head[0].text;
        SetterErrorCapture capture;
        bool applied = true;
        if (kind == "m_WrapMode")
        {
            applied = value.kind == Item::kNumber && value.number == std::floor(value.number) &&
                      std::fabs(value.number) < 2147483648.0;
            if (applied)
                clip.SetWrapMode(int(value.number));
            else
                reason = "the wrap mode is a whole number";
        }
        else if (kind == "m_SampleRate")
        {
            applied = value.kind == Item::kNumber && std::isfinite(value.number) && value.number > 0.0;
            if (applied)
                clip.SetSampleRate(float(value.number));
            else
                reason = "the sample rate is a finite number above 0";
        }
        else if (kind == "m_Compressed")
        {
            applied = value.kind == Item::kWord && (value.text == "true" || value.text == "false");
            if (applied)
                clip.SetCompressed(value.text == "true");
            else
                reason = "m_Compressed is true or false";
        }
        else if (kind == "event")
            applied = ApplyEvent(clip, value, resolve, reason);
        else if (kind == "pptr")
            applied = ApplyPPtrCurve(clip, head, value, resolve, reason);
        else if (kind == "float")
        {
            int classID = 0;
            PPtr<MonoScript> script;
            AnimationCurve curve;
            applied = ParseBinding("float", head, resolve, classID, script, reason) && ParseKeys(value, curve, reason);
            if (applied)
            {
                clip.SetCurve(head[1].text, classID, script, head[3].text, &curve);
                reason = capture.Take();
                applied = reason.empty();
            }
        }
        else
            applied = ApplyTransformCurve(clip, kind, head, value, reason);
        if (applied)
        {
            // A setter that logged an error refused the line even when it returned.
            reason = capture.Take();
            applied = reason.empty();
        }
        if (!applied)
        {
            error = kind + ": " + reason;
            return false;
        }
    }
    const uint32_t blobSize = MeasureMuscleClipBlob(clip);
    if (blobSize == 0)
    {
        error = "the clip's muscle clip could not be measured";
        return false;
    }
    clip.SetMuscleClipSize(blobSize);
    return true;
}
