#pragma once

// The content builder's text descriptions and the serialized files made from them. A description
// is line-oriented ('#' starts a comment):
//
//   file mainData                      one section per output file
//   object 4 TimeManager               an object by class name with its path ID
//     Fixed Timestep = 0.01            field assignments by type-tree path (TypeTreeValues.h)
//     m_Axes[3].sensitivity = 2.5
//
// Every object is produced, reset, given its assignments through the round trip of
// ApplyFieldAssignments and written with the tools' serialized-file writer. Refusals name the
// description and the line. Tools only; main thread, object model up.

#include <cstdint>
#include <string>
#include <vector>

struct DataFieldAssignment
{
    std::string path;
    std::string value;
    int line = 0;
};

struct DataObjectDescription
{
    int32_t pathID = 0;
    std::string className;
    int line = 0;
    std::vector<DataFieldAssignment> assignments;
};

struct DataFileDescription
{
    std::string name;
    int line = 0;
    std::vector<DataObjectDescription> objects;
};

struct DataDescription
{
    std::string sourceName;
    std::vector<DataFileDescription> files;
};

// False with "<source>:<line>: <reason>" for a malformed line, a missing section, a path ID that is
// not positive or is used twice in one file, or a file named twice.
bool ParseDataDescription(const std::string& text, const std::string& sourceName, DataDescription& description,
                          std::string& error);

// Writes every file of the description into the folder. Everything is built in a sibling
// temporary folder first and moved into place only when all files were written and read back, so a
// refused description leaves the previous folder whole. Unknown classes and refused assignments
// stop the build with the description's line.
bool BuildDataFolder(const DataDescription& description, const std::string& folder, std::string& error);
