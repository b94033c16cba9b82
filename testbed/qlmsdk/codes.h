// What the cluster SDK stand-in's files (qlmsdk.cpp, cluster.cpp) share: the
// library's name and its result codes, each within 1 to 30 as the SDK's own
// failures are.
#pragma once

#include <cstdint>

namespace qlmsdk_standin {

constexpr const char* kLibrary = "qlmsdk";
constexpr int32_t kNotFound = 5;          // no such node, resource or pool; a state without "cluster"
constexpr int32_t kNoMemory = 12;         // a record could not be allocated
constexpr int32_t kInvalidType = 21;      // a configuration type other than the four
constexpr int32_t kInvalidArgument = 22;  // an out-pointer or page that is null
constexpr int32_t kInvalidPage = 23;      // a configuration page refused (cluster.cpp says when)
constexpr int32_t kNoRoom = 28;           // the state's lists do not fit one page

}  // namespace qlmsdk_standin
