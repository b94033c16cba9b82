// What the cluster SDK stand-in's files (qlmsdk.cpp, cluster.cpp,
// resources.cpp, report.cpp, events.cpp) share: the library's name and its
// result codes, each within 1 to 30 as the SDK's own failures are.
#pragma once

#include <cstdint>

namespace qlmsdk_standin {

constexpr const char* kLibrary = "qlmsdk";
constexpr int32_t kActionRefused = 1;     // an action that the resource's state does not allow
constexpr int32_t kNotFound = 5;          // no such node, resource or pool; a state without "cluster"
constexpr int32_t kNoSuchNode = 6;        // a target node that is no node of the slots
constexpr int32_t kNoMemory = 12;         // a record could not be allocated
constexpr int32_t kResourceExists = 17;   // a creation under a name already in use
constexpr int32_t kInvalidType = 21;      // a configuration type other than the four; section bits outside 0x1F
constexpr int32_t kInvalidArgument = 22;  // an out-pointer or page that is null; a creation without one type flag
constexpr int32_t kInvalidPage = 23;      // a configuration page or record refused (cluster.cpp, resources.cpp say when)
constexpr int32_t kNoRoom = 28;           // the state's lists do not fit one page

}  // namespace qlmsdk_standin
