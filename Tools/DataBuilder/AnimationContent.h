#pragma once

// Animation clips a description builds from curves of keys:
//
//   object 60 AnimationClip
//     m_Name = "Wave"
//     localPosition "Arm/Hand" = [(0, (0, 0, 0)), (1, (1, 0, 0))]
//     localRotation "Arm" = [(0, (0, 0, 0, 1)), (1, (0, 0, 1, 0), (0, 0, 0, 0), (0, 0, 0, 0))]
//     localScale "" = [(0, (1, 1, 1)), (2, (2, 2, 2))]
//                                      a transform curve of a path (x, y, z, w for rotations); a key
//                                      is (time, value) with smooth slopes, or (time, value, in
//                                      slope, out slope); inf slopes make stepped keys
//     float "Arm" Light "m_Intensity" = [(0, 1), (0.5, 2, 0, 0)]
//     float "" MonoBehaviour "speed" (12) = [(0, 1)]
//                                      a float curve by path, class (name or ID), attribute and,
//                                      for script properties, the script reference
//     pptr "" SpriteRenderer "m_Sprite" = [(0, (13)), (0.5, null)]
//                                      an object-reference curve: (time, reference) keys
//     event = (0.25, "Step", "left", 1.5, 2, (13))
//                                      time and function; data, float, int, object reference and
//                                      message options may follow in that order
//     m_WrapMode = 2                   also m_SampleRate = 30, m_Compressed = true
//
// The lines go through the clip's own setters (SetCurve for float curves, AddEvent, the wrap mode,
// sample rate and compression setters; transform and object-reference curves replace the path's
// curve and notify as SetCurve does), in the order given, before the object's other assignments.
// A refused line stops the build with the setter's message and the line. At the end the stored
// muscle clip size is set to the measured size of the clip's muscle clip blob, so a reader
// reserves exactly one block for it. Tools only; main thread.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class Object;
struct DataFieldAssignment;

// Whether the assignment at the path of an object of the class is one of the clip lines.
bool IsAnimationContentAssignment(const std::string& className, const std::string& path);

// Applies the clip lines among the assignments to the clip, resolving references "(path ID)" or
// "(file, path ID)" through resolveReference (file, path ID, field type, instance ID out, reason
// out). False with the line of the refused assignment and the reason: a malformed line or key, a
// class that is not known, a key time given twice, a reference that does not resolve, or the
// message the clip's setter logged.
bool ApplyAnimationContent(
    Object& clip, const std::vector<DataFieldAssignment>& assignments,
    const std::function<bool(const std::string& file, int32_t pathID, const std::string& type, int32_t& instanceID,
                             std::string& error)>& resolveReference,
    int& errorLine, std::string& error);

// The block size that holds the clip's muscle clip as a reader builds it (the stored muscle clip
// read back into a measuring allocator); 0 when it cannot be measured. The clip is an AnimationClip.
uint32_t MeasureAnimationClipMuscleBlob(Object& clip);
