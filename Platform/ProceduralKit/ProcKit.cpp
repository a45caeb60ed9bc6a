#include "Platform/ProceduralKit/ProcKit.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "Platform/ProceduralKit/ProcKitEncoders.h"
#include "Platform/ProceduralKit/ProcKitGenerators.h"
#include "Platform/ProceduralKit/ProcKitPackage.h"
#include "Platform/ProceduralKit/ProcKitTestControls.h"

// An output of the linked binary: its channels taken from package outputs.
struct ProcKitLinkedOutput
{
    uint32_t uid = 0;
    uint32_t format = kProcKitRGBA8;
    uint32_t mipCount = 0;
    ProcKitChannelBlock block = {};
};

struct ProcKitConstant
{
    uint32_t identifier;
    int32_t values[4];
};

namespace
{
enum : int { kOk = 0, kInvalidArgument = 1, kInvalidPackage = 2, kUnknownIdentifier = 3, kOutOfMemory = 4, kInjectedFailure = 5, kWrongState = 6 };

const uint32_t kLinkedMagic = 0x4C4B5056; // "VPKL"
const uint32_t kLinkedVersion = 1;
const uint32_t kMaxOutputLog2 = 12;

bool IsOutputFormat(uint32_t format)
{
    return format == kProcKitRGBA8 || format == kProcKitDXT1 || format == kProcKitDXT5 || format == kProcKitETC1 || format == kProcKitPVRTC4;
}

bool IsIntType(uint32_t type)
{
    return type == kProcKitInt1 || type == kProcKitInt2 || type == kProcKitInt3 || type == kProcKitInt4;
}

void WriteLinked(ProcKitWriter& w, const ProcKitPackage& package, const std::vector<ProcKitConstant>& constants, const std::vector<ProcKitLinkedOutput>& outputs)
{
    w.U32(kLinkedMagic);
    w.U32(kLinkedVersion);
    std::vector<uint8_t> packageBytes = ProcKitWritePackage(package);
    w.String(std::string(packageBytes.begin(), packageBytes.end()));
    w.U32(uint32_t(constants.size()));
    for (const ProcKitConstant& c : constants)
    {
        w.U32(c.identifier);
        for (int32_t v : c.values)
            w.U32(uint32_t(v));
    }
    w.U32(uint32_t(outputs.size()));
    for (const ProcKitLinkedOutput& o : outputs)
    {
        w.U32(o.uid);
        w.U32(o.format);
        w.U32(o.mipCount);
        for (const ProcKitChannelSource& s : o.block.channels)
        {
            w.U32(s.uid);
            w.U32(s.channel);
            w.F32(s.scale);
            w.F32(s.bias);
        }
        w.U32(o.block.useScaleBias);
    }
}

const ProcKitOutputInfo* FindPackageOutput(const ProcKitPackage& package, uint32_t uid, const ProcKitPrototype** owner)
{
    for (const ProcKitPrototype& proto : package.prototypes)
        for (const ProcKitOutputInfo& out : proto.outputs)
            if (out.uid == uid)
            {
                if (owner)
                    *owner = &proto;
                return &out;
            }
    return nullptr;
}

bool ValidBlock(const ProcKitPackage& package, const ProcKitChannelBlock& block)
{
    for (const ProcKitChannelSource& s : block.channels)
        if (s.channel > 3 || !FindPackageOutput(package, s.uid, nullptr))
            return false;
    return block.useScaleBias <= 1;
}

int ReadLinked(const uint8_t* bytes, size_t size, ProcKitPackage& package, std::vector<ProcKitConstant>& constants, std::vector<ProcKitLinkedOutput>& outputs)
{
    if (!bytes)
        return kInvalidArgument;
    ProcKitReader r(bytes, size);
    uint32_t magic, version, count;
    std::string packageBytes;
    if (!r.U32(magic) || magic != kLinkedMagic || !r.U32(version) || version != kLinkedVersion || !r.String(packageBytes))
        return kInvalidPackage;
    if (ProcKitReadPackage(reinterpret_cast<const uint8_t*>(packageBytes.data()), packageBytes.size(), package) != 0)
        return kInvalidPackage;
    if (!r.Count(count, 20))
        return kInvalidPackage;
    constants.resize(count);
    for (ProcKitConstant& c : constants)
    {
        if (!r.U32(c.identifier))
            return kInvalidPackage;
        for (int32_t& v : c.values)
        {
            uint32_t u;
            if (!r.U32(u))
                return kInvalidPackage;
            v = int32_t(u);
        }
    }
    if (!r.Count(count, 12 + sizeof(ProcKitChannelBlock)))
        return kInvalidPackage;
    outputs.resize(count);
    std::set<uint32_t> uids;
    for (ProcKitLinkedOutput& o : outputs)
    {
        if (!r.U32(o.uid) || !r.U32(o.format) || !r.U32(o.mipCount))
            return kInvalidPackage;
        for (ProcKitChannelSource& s : o.block.channels)
            if (!r.U32(s.uid) || !r.U32(s.channel) || !r.F32(s.scale) || !r.F32(s.bias))
                return kInvalidPackage;
        if (!r.U32(o.block.useScaleBias) || !IsOutputFormat(o.format) || o.mipCount > 32 || !ValidBlock(package, o.block) || !uids.insert(o.uid).second)
            return kInvalidPackage;
    }
    return r.AtEnd() ? kOk : kInvalidPackage;
}

// Passes a named call through the test controls: a failure armed for it answers non-zero.
#define PROCKIT_CALL(name)                                   \
    do {                                                     \
        if (ProcKitTestControlsEnter(name))                  \
            return kInjectedFailure;                         \
    } while (0)
} // namespace

struct ProcKitContext
{
    void* userData = nullptr;
    ProcKitOutputCompletedFn outputCompleted = nullptr;
    ProcKitBudgetExceededFn budgetExceeded = nullptr;
    ProcKitMallocFn mallocFn = nullptr;
    ProcKitFreeFn freeFn = nullptr;
    ProcKitInputImageFn inputImage = nullptr;
    ProcKitComputationDoneFn computationDone = nullptr;

    void* Allocate(size_t bytes)
    {
        if (mallocFn && freeFn)
            return mallocFn(bytes, 16);
        void* p = nullptr;
        return posix_memalign(&p, 16, bytes) == 0 ? p : nullptr;
    }
    void Free(void* p)
    {
        if (!p)
            return;
        if (mallocFn && freeFn)
            freeFn(p);
        else
            std::free(p);
    }
};

struct ProcKitLinkerContext
{
    ProcKitLinkerCollisionFn collision = nullptr;
};

struct ProcKitLinkerHandle
{
    ProcKitLinkerContext* context = nullptr;
    ProcKitPackage pushed;
    std::set<uint32_t> outputUids;
    std::set<uint32_t> inputIdentifiers;
    uint32_t nextUid = 1;
    std::vector<ProcKitLinkedOutput> shuffled;
    std::vector<ProcKitConstant> constants;
    std::vector<uint32_t> selected;
    std::vector<uint8_t> linked;

    uint32_t FreshUid()
    {
        while (outputUids.count(nextUid) || inputIdentifiers.count(nextUid) || nextUid == 0)
            ++nextUid;
        return nextUid++;
    }
    void Reserve(uint32_t id)
    {
        if (id >= nextUid && id != 0xFFFFFFFFu)
            nextUid = id + 1;
    }
};

struct ProcKitHandle
{
    struct Input
    {
        const ProcKitInputInfo* info;
        const ProcKitPrototype* prototype;
        float value[4];
        const ProcKitImageRequest* pushedImage = nullptr;
    };

    ProcKitContext* context = nullptr;
    ProcKitPackage package;
    std::vector<ProcKitConstant> constants;
    std::vector<ProcKitLinkedOutput> outputs;
    std::vector<Input> inputs;
    std::vector<uint32_t> selection;
    std::map<uint32_t, ProcKitImage> results;
    uint32_t memoryBudget = 0;

    Input* FindInput(uint32_t identifier)
    {
        for (Input& in : inputs)
            if (in.info->identifier == identifier)
                return &in;
        return nullptr;
    }
    const ProcKitConstant* FindConstant(uint32_t identifier) const
    {
        for (const ProcKitConstant& c : constants)
            if (c.identifier == identifier)
                return &c;
        return nullptr;
    }
    // The value of an input of the binary: its constant, its pushed value or its default.
    void InputValue(const ProcKitInputInfo& info, float out[4])
    {
        if (const ProcKitConstant* c = FindConstant(info.identifier))
        {
            for (int i = 0; i < 4; ++i)
                out[i] = float(c->values[i]);
            return;
        }
        const Input* in = FindInput(info.identifier);
        std::memcpy(out, in ? in->value : info.defaultValue, sizeof(float) * 4);
    }
    int OutputIndex(uint32_t uid) const
    {
        for (size_t i = 0; i < outputs.size(); ++i)
            if (outputs[i].uid == uid)
                return int(i);
        return -1;
    }
    void DropResults()
    {
        for (auto& r : results)
            context->Free(r.second.data);
        results.clear();
    }
};

int ProcKitContextInit(ProcKitContext** out, void* userData, uint32_t version, uint32_t flags)
{
    PROCKIT_CALL("ContextInit");
    if (!out || version != kProcKitContextVersion || flags != 0)
        return kInvalidArgument;
    *out = new ProcKitContext;
    (*out)->userData = userData;
    return kOk;
}

int ProcKitContextSetCallback(ProcKitContext* context, uint32_t kind, ProcKitCallback callback)
{
    PROCKIT_CALL("ContextSetCallback");
    if (!context)
        return kInvalidArgument;
    switch (kind)
    {
    case kProcKitCallbackOutputCompleted: context->outputCompleted = reinterpret_cast<ProcKitOutputCompletedFn>(callback); break;
    case kProcKitCallbackBudgetExceeded: context->budgetExceeded = reinterpret_cast<ProcKitBudgetExceededFn>(callback); break;
    case kProcKitCallbackMalloc: context->mallocFn = reinterpret_cast<ProcKitMallocFn>(callback); break;
    case kProcKitCallbackFree: context->freeFn = reinterpret_cast<ProcKitFreeFn>(callback); break;
    case kProcKitCallbackInputImage: context->inputImage = reinterpret_cast<ProcKitInputImageFn>(callback); break;
    case kProcKitCallbackComputationDone: context->computationDone = reinterpret_cast<ProcKitComputationDoneFn>(callback); break;
    default: return kInvalidArgument;
    }
    return kOk;
}

int ProcKitContextRelease(ProcKitContext* context)
{
    PROCKIT_CALL("ContextRelease");
    if (!context)
        return kInvalidArgument;
    delete context;
    return kOk;
}

int ProcKitLinkerContextInit(ProcKitLinkerContext** out, uint32_t version, uint32_t platform)
{
    PROCKIT_CALL("LinkerContextInit");
    if (!out || version != kProcKitLinkerVersion || platform != kProcKitLinkerPlatform)
        return kInvalidArgument;
    *out = new ProcKitLinkerContext;
    return kOk;
}

int ProcKitLinkerContextSetCallback(ProcKitLinkerContext* context, uint32_t kind, ProcKitCallback callback)
{
    PROCKIT_CALL("LinkerContextSetCallback");
    if (!context || kind != kProcKitCallbackLinkerCollision)
        return kInvalidArgument;
    context->collision = reinterpret_cast<ProcKitLinkerCollisionFn>(callback);
    return kOk;
}

int ProcKitLinkerContextRelease(ProcKitLinkerContext* context)
{
    PROCKIT_CALL("LinkerContextRelease");
    if (!context)
        return kInvalidArgument;
    delete context;
    return kOk;
}

int ProcKitLinkerHandleInit(ProcKitLinkerHandle** out, ProcKitLinkerContext* context)
{
    PROCKIT_CALL("LinkerHandleInit");
    if (!out || !context)
        return kInvalidArgument;
    *out = new ProcKitLinkerHandle;
    (*out)->context = context;
    return kOk;
}

int ProcKitLinkerPushPackage(ProcKitLinkerHandle* handle, const void* bytes, size_t size)
{
    PROCKIT_CALL("LinkerPushPackage");
    if (!handle || !bytes)
        return kInvalidArgument;
    ProcKitPackage package;
    if (ProcKitReadPackage(static_cast<const uint8_t*>(bytes), size, package) != 0)
        return kInvalidPackage;
    bool forceRename = ProcKitTestControlsTakeRenameAtPush();
    // Identifiers already used by an earlier push get fresh ones, reported through the callback.
    struct Rename { uint32_t kind, from, to; };
    std::vector<Rename> renames;
    for (ProcKitPrototype& proto : package.prototypes)
    {
        std::map<uint32_t, uint32_t> inputMap;
        for (ProcKitInputInfo& in : proto.inputs)
            if (forceRename || handle->inputIdentifiers.count(in.identifier) || handle->outputUids.count(in.identifier))
            {
                uint32_t fresh = handle->FreshUid();
                renames.push_back({kProcKitCollisionInput, in.identifier, fresh});
                inputMap[in.identifier] = fresh;
                in.identifier = fresh;
            }
        for (ProcKitInputInfo& in : proto.inputs)
        {
            handle->inputIdentifiers.insert(in.identifier);
            handle->Reserve(in.identifier);
        }
        for (ProcKitOutputInfo& out : proto.outputs)
        {
            for (ProcKitParam& p : out.params)
                if (p.fromInput && inputMap.count(p.inputIdentifier))
                    p.inputIdentifier = inputMap[p.inputIdentifier];
            if (forceRename || handle->outputUids.count(out.uid) || handle->inputIdentifiers.count(out.uid))
            {
                uint32_t fresh = handle->FreshUid();
                renames.push_back({kProcKitCollisionOutput, out.uid, fresh});
                out.uid = fresh;
            }
            handle->outputUids.insert(out.uid);
            handle->Reserve(out.uid);
        }
        handle->pushed.prototypes.push_back(std::move(proto));
    }
    if (handle->context->collision)
        for (const Rename& r : renames)
            handle->context->collision(handle, r.kind, r.from, r.to);
    return kOk;
}

int ProcKitLinkerShuffleOutput(ProcKitLinkerHandle* handle, uint32_t* outUid, uint32_t format, uint32_t mipCount, uint32_t blockVersion, const ProcKitChannelBlock* block)
{
    PROCKIT_CALL("LinkerShuffleOutput");
    if (!handle || !outUid || !block || blockVersion != 2 || !IsOutputFormat(format) || mipCount > 32)
        return kInvalidArgument;
    if (!ValidBlock(handle->pushed, *block))
        return kUnknownIdentifier;
    ProcKitLinkedOutput out;
    out.uid = handle->FreshUid();
    out.format = format;
    out.mipCount = mipCount;
    out.block = *block;
    handle->outputUids.insert(out.uid);
    handle->shuffled.push_back(out);
    *outUid = out.uid;
    return kOk;
}

int ProcKitLinkerSetConstantInput(ProcKitLinkerHandle* handle, uint32_t identifier, const int32_t values[4])
{
    PROCKIT_CALL("LinkerSetConstantInput");
    if (!handle || !values)
        return kInvalidArgument;
    if (!handle->inputIdentifiers.count(identifier))
        return kUnknownIdentifier;
    for (ProcKitConstant& c : handle->constants)
        if (c.identifier == identifier)
        {
            std::copy(values, values + 4, c.values);
            return kOk;
        }
    ProcKitConstant c;
    c.identifier = identifier;
    std::copy(values, values + 4, c.values);
    handle->constants.push_back(c);
    return kOk;
}

int ProcKitLinkerSelectOutputs(ProcKitLinkerHandle* handle, uint32_t mode, uint32_t uid)
{
    PROCKIT_CALL("LinkerSelectOutputs");
    if (!handle)
        return kInvalidArgument;
    if (mode == 2 && uid == 0)
    {
        handle->selected.clear();
        return kOk;
    }
    if (mode != 1)
        return kInvalidArgument;
    if (!FindPackageOutput(handle->pushed, uid, nullptr))
        return kUnknownIdentifier;
    if (std::find(handle->selected.begin(), handle->selected.end(), uid) == handle->selected.end())
        handle->selected.push_back(uid);
    return kOk;
}

int ProcKitLinkerLink(ProcKitLinkerHandle* handle, const void** outBytes, size_t* outSize)
{
    PROCKIT_CALL("LinkerLink");
    if (!handle || !outBytes || !outSize)
        return kInvalidArgument;
    if (handle->selected.empty())
        return kWrongState;
    // The binary holds every shuffled output built from a selected output, and each selected
    // output that no shuffle uses as itself.
    auto isSelected = [&](uint32_t uid) { return std::find(handle->selected.begin(), handle->selected.end(), uid) != handle->selected.end(); };
    std::vector<ProcKitLinkedOutput> outputs;
    std::set<uint32_t> covered;
    for (const ProcKitLinkedOutput& s : handle->shuffled)
    {
        bool use = false;
        for (const ProcKitChannelSource& c : s.block.channels)
            use = use || isSelected(c.uid);
        if (!use)
            continue;
        outputs.push_back(s);
        for (const ProcKitChannelSource& c : s.block.channels)
            covered.insert(c.uid);
    }
    for (uint32_t uid : handle->selected)
        if (!covered.count(uid))
        {
            ProcKitLinkedOutput plain;
            plain.uid = uid;
            for (uint32_t c = 0; c < 4; ++c)
                plain.block.channels[c] = {uid, c, 1, 0};
            outputs.push_back(plain);
        }
    ProcKitWriter w;
    WriteLinked(w, handle->pushed, handle->constants, outputs);
    handle->linked = std::move(w.bytes);
    *outBytes = handle->linked.data();
    *outSize = handle->linked.size();
    return kOk;
}

int ProcKitLinkerHandleRelease(ProcKitLinkerHandle* handle)
{
    PROCKIT_CALL("LinkerHandleRelease");
    if (!handle)
        return kInvalidArgument;
    delete handle;
    return kOk;
}

int ProcKitHandleInit(ProcKitHandle** out, ProcKitContext* context, const void* bytes, size_t size, uint32_t flags)
{
    PROCKIT_CALL("HandleInit");
    if (!out || !context || !bytes || flags != 0)
        return kInvalidArgument;
    ProcKitHandle* handle = new ProcKitHandle;
    handle->context = context;
    int rc = ReadLinked(static_cast<const uint8_t*>(bytes), size, handle->package, handle->constants, handle->outputs);
    if (rc != kOk)
    {
        delete handle;
        return rc;
    }
    for (const ProcKitPrototype& proto : handle->package.prototypes)
        for (const ProcKitInputInfo& info : proto.inputs)
            if (!handle->FindConstant(info.identifier))
            {
                ProcKitHandle::Input in;
                in.info = &info;
                in.prototype = &proto;
                std::memcpy(in.value, info.defaultValue, sizeof in.value);
                handle->inputs.push_back(in);
            }
    *out = handle;
    return kOk;
}

int ProcKitHandleGetInputDesc(ProcKitHandle* handle, uint32_t index, ProcKitInputDesc* out)
{
    PROCKIT_CALL("HandleGetInputDesc");
    if (!handle || !out || index >= handle->inputs.size())
        return kInvalidArgument;
    const ProcKitInputInfo& info = *handle->inputs[index].info;
    out->identifier = info.identifier;
    out->type = info.type;
    std::memcpy(out->defaultValue, info.defaultValue, sizeof out->defaultValue);
    out->minimum = info.minimum;
    out->maximum = info.maximum;
    out->name = info.name.c_str();
    return kOk;
}

int ProcKitHandlePushInput(ProcKitHandle* handle, uint32_t flags, uint32_t index, uint32_t type, const void* value, const void*)
{
    PROCKIT_CALL("HandlePushInput");
    if (!handle || index >= handle->inputs.size() || (flags != kProcKitPushValue && flags != kProcKitHint))
        return kInvalidArgument;
    ProcKitHandle::Input& in = handle->inputs[index];
    if (type != in.info->type)
        return kInvalidArgument;
    if (flags == kProcKitHint)
        return kOk;
    if (!value)
        return kInvalidArgument;
    if (type == kProcKitImage)
        in.pushedImage = static_cast<const ProcKitImageRequest*>(value);
    else if (IsIntType(type))
    {
        const int32_t* v = static_cast<const int32_t*>(value);
        for (int i = 0; i < 4; ++i)
            in.value[i] = float(v[i]);
    }
    else if (type <= kProcKitFloat4)
        std::memcpy(in.value, value, sizeof in.value);
    else
        return kInvalidArgument;
    return kOk;
}

int ProcKitHandleSelectOutputs(ProcKitHandle* handle, uint32_t flags, const uint32_t* uids, uint32_t count, uint32_t)
{
    PROCKIT_CALL("HandleSelectOutputs");
    if (!handle || (flags != kProcKitSelectCompute && flags != (kProcKitSelectCompute | kProcKitHint)) || (count && !uids) || count > handle->outputs.size())
        return kInvalidArgument;
    std::vector<uint32_t> selection;
    for (uint32_t i = 0; i < count; ++i)
    {
        if (handle->OutputIndex(uids[i]) < 0)
            return kUnknownIdentifier;
        if (std::find(selection.begin(), selection.end(), uids[i]) == selection.end())
            selection.push_back(uids[i]);
    }
    handle->selection = std::move(selection);
    return kOk;
}

namespace
{
struct OutputPlan
{
    const ProcKitLinkedOutput* output;
    const ProcKitPrototype* prototype; // of the first channel's source: gives the size
    uint32_t width, height, mipCount;
    size_t bytes;
};

uint32_t Log2Size(float v)
{
    if (!(v > 0))
        return 0;
    return v > kMaxOutputLog2 ? kMaxOutputLog2 : uint32_t(v);
}

void ResolveParams(ProcKitHandle& handle, const ProcKitPrototype& proto, const ProcKitOutputInfo& out, ProcKitGeneratorInput& gen)
{
    gen.generator = out.generator;
    for (int p = 0; p < kProcKitParamCount; ++p)
    {
        const ProcKitParam& param = out.params[p];
        const ProcKitInputInfo* info = param.fromInput ? proto.FindInput(param.inputIdentifier) : nullptr;
        if (info)
            handle.InputValue(*info, gen.params[p]);
        else
            std::memcpy(gen.params[p], param.constant, sizeof gen.params[p]);
    }
    float v[4];
    handle.InputValue(*proto.FindInputByName(kProcKitRandomSeedName), v);
    gen.seed = v[0] > 0 ? uint32_t(std::min(v[0], 4e9f)) : 0;
    handle.InputValue(*proto.FindInputByName(kProcKitTimeName), v);
    gen.time = v[0];
}
} // namespace

int ProcKitHandleStart(ProcKitHandle* handle, uint32_t flags)
{
    PROCKIT_CALL("HandleStart");
    if (!handle || flags != 0)
        return kInvalidArgument;
    ProcKitContext& ctx = *handle->context;
    handle->DropResults();
    ProcKitTestControlsLatch("HandleStart");

    // Plan the selected outputs: sizes from the first channel's prototype, image inputs read.
    std::vector<OutputPlan> plans;
    std::vector<uint32_t> imageInputs; // handle input indices
    size_t needed = 0;
    for (uint32_t uid : handle->selection)
    {
        OutputPlan plan;
        plan.output = &handle->outputs[size_t(handle->OutputIndex(uid))];
        FindPackageOutput(handle->package, plan.output->block.channels[0].uid, &plan.prototype);
        float size[4];
        handle->InputValue(*plan.prototype->FindInputByName(kProcKitOutputSizeName), size);
        plan.width = 1u << Log2Size(size[0]);
        plan.height = 1u << Log2Size(size[1]);
        plan.mipCount = plan.output->mipCount == 0 ? ProcKitFullMipCount(plan.width, plan.height) : std::min(plan.output->mipCount, ProcKitFullMipCount(plan.width, plan.height));
        plan.bytes = ProcKitImageBytes(plan.output->format, plan.width, plan.height, plan.mipCount);
        needed += plan.bytes + size_t(plan.width) * plan.height * 8;
        for (const ProcKitChannelSource& c : plan.output->block.channels)
        {
            const ProcKitPrototype* proto = nullptr;
            const ProcKitOutputInfo* src = FindPackageOutput(handle->package, c.uid, &proto);
            if (src->generator != kProcKitImagePass)
                continue;
            for (uint32_t i = 0; i < handle->inputs.size(); ++i)
                if (handle->inputs[i].info->identifier == src->params[0].inputIdentifier && handle->inputs[i].prototype == proto &&
                    std::find(imageInputs.begin(), imageInputs.end(), i) == imageInputs.end())
                    imageInputs.push_back(i);
        }
        plans.push_back(plan);
    }

    std::map<uint32_t, ProcKitImageRequest> requests;
    for (uint32_t index : imageInputs)
    {
        ProcKitImageRequest& req = requests[index];
        std::memset(&req, 0, sizeof req);
        uint32_t w = 1, h = 1;
        for (const OutputPlan& p : plans)
        {
            w = std::max(w, p.width);
            h = std::max(h, p.height);
        }
        req.requestedWidth = w;
        req.requestedHeight = h;
        req.requestedFormat = kProcKitRGBA8;
        req.requestedMipCount = 1;
        if (ctx.inputImage)
            ctx.inputImage(handle, ctx.userData, index, 0, &req);
    }
    if (handle->memoryBudget != 0 && needed > handle->memoryBudget && ctx.budgetExceeded)
        ctx.budgetExceeded(handle, ctx.userData);

    int result = kOk;
    for (const OutputPlan& plan : plans)
    {
        size_t pixels = size_t(plan.width) * plan.height;
        uint8_t* level = static_cast<uint8_t*>(ctx.Allocate(pixels * 4));
        uint8_t* source = static_cast<uint8_t*>(ctx.Allocate(pixels * 4));
        uint8_t* data = static_cast<uint8_t*>(ctx.Allocate(std::max<size_t>(plan.bytes, 1)));
        if (!level || !source || !data)
        {
            ctx.Free(level);
            ctx.Free(source);
            ctx.Free(data);
            result = kOutOfMemory;
            continue;
        }
        // Each channel from its source output, generated once per distinct source.
        uint32_t generated = 0;
        bool haveSource = false;
        for (int c = 0; c < 4; ++c)
        {
            const ProcKitChannelSource& ch = plan.output->block.channels[c];
            if (!haveSource || generated != ch.uid)
            {
                const ProcKitPrototype* proto = nullptr;
                const ProcKitOutputInfo* src = FindPackageOutput(handle->package, ch.uid, &proto);
                ProcKitGeneratorInput gen;
                ResolveParams(*handle, *proto, *src, gen);
                if (src->generator == kProcKitImagePass)
                {
                    for (uint32_t i = 0; i < handle->inputs.size(); ++i)
                        if (handle->inputs[i].info->identifier == src->params[0].inputIdentifier && handle->inputs[i].prototype == proto)
                        {
                            const ProcKitImageRequest& req = requests[i];
                            gen.image = req.image.data ? &req.image : (handle->inputs[i].pushedImage ? &handle->inputs[i].pushedImage->image : nullptr);
                        }
                }
                ProcKitGenerate(gen, plan.width, plan.height, source);
                generated = ch.uid;
                haveSource = true;
            }
            for (size_t p = 0; p < pixels; ++p)
            {
                uint8_t v = source[4 * p + ch.channel];
                if (plan.output->block.useScaleBias)
                    v = ProcKitUnitToByte(v / 255.0f * ch.scale + ch.bias);
                level[4 * p + c] = v;
            }
        }
        uint8_t* dst = data;
        uint32_t w = plan.width, h = plan.height;
        for (uint32_t l = 0; l < plan.mipCount; ++l)
        {
            ProcKitEncodeLevel(plan.output->format, level, w, h, dst);
            dst += ProcKitImageBytes(plan.output->format, w, h, 1);
            if (l + 1 < plan.mipCount)
            {
                ProcKitDownsample(level, w, h, source);
                std::swap(level, source);
                w = std::max(w / 2, 1u);
                h = std::max(h / 2, 1u);
            }
        }
        ctx.Free(level);
        ctx.Free(source);
        ProcKitImage& image = handle->results[plan.output->uid];
        image.data = data;
        image.width = uint16_t(plan.width);
        image.height = uint16_t(plan.height);
        image.format = uint8_t(plan.output->format);
        image.channelOrder = 0;
        image.mipCount = uint8_t(plan.output->mipCount == 0 ? 0 : plan.mipCount);
        image.reserved = 0;
        if (ctx.outputCompleted)
            ctx.outputCompleted(handle, uint32_t(handle->OutputIndex(plan.output->uid)), ctx.userData);
    }
    if (ctx.computationDone)
        ctx.computationDone(handle, ctx.userData);
    return result;
}

int ProcKitHandleFinish(ProcKitHandle* handle)
{
    PROCKIT_CALL("HandleFinish");
    if (!handle)
        return kInvalidArgument;
    handle->DropResults();
    return kOk;
}

int ProcKitHandleGetOutputDesc(ProcKitHandle* handle, uint32_t index, ProcKitOutputDesc* out)
{
    PROCKIT_CALL("HandleGetOutputDesc");
    if (!handle || !out || index >= handle->outputs.size())
        return kInvalidArgument;
    const ProcKitLinkedOutput& o = handle->outputs[index];
    const ProcKitPrototype* proto = nullptr;
    FindPackageOutput(handle->package, o.block.channels[0].uid, &proto);
    float size[4];
    handle->InputValue(*proto->FindInputByName(kProcKitOutputSizeName), size);
    out->uid = o.uid;
    out->format = o.format;
    out->mipCount = o.mipCount;
    out->width = 1u << Log2Size(size[0]);
    out->height = 1u << Log2Size(size[1]);
    return kOk;
}

int ProcKitHandleGetOutput(ProcKitHandle* handle, uint32_t mode, uint32_t uid, uint32_t count, ProcKitImage* out)
{
    PROCKIT_CALL("HandleGetOutput");
    if (!handle || !out || mode != 2 || count != 1)
        return kInvalidArgument;
    auto it = handle->results.find(uid);
    if (it == handle->results.end())
        return kUnknownIdentifier;
    *out = it->second;
    handle->results.erase(it);
    return kOk;
}

int ProcKitHandleSetHardResources(ProcKitHandle* handle, const ProcKitHardResources* resources, uint32_t flags)
{
    PROCKIT_CALL("HandleSetHardResources");
    if (!handle || !resources || flags != 0)
        return kInvalidArgument;
    handle->memoryBudget = resources->memoryBudget;
    return kOk;
}

int ProcKitHandleRelease(ProcKitHandle* handle)
{
    PROCKIT_CALL("HandleRelease");
    if (!handle)
        return kInvalidArgument;
    handle->DropResults();
    delete handle;
    return kOk;
}
