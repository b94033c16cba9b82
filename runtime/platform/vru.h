// The identity translation library libvru.so.0 (linked): users by GUID, name
// or SID, and their security equivalence. Shared by the add-ons and the
// testbed's stand-in.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int VRU_GUID_SIZE = 16;
constexpr int VRU_GUID_STRING_SIZE = 64;  // room for a GUID's text
constexpr int VRU_SID_SIZE = 72;       // a SID in its raw form
constexpr int VRU_SEV_ENTRY_SIZE = 16;  // one security-equivalence entry (a GUID)
constexpr int32_t VRU_USER_DIRECTORY = 1;  // user type; any other value: an AD user
// The caller's security-equivalence list is too small; the count now holds
// the number of entries needed.
constexpr int32_t VRU_ERR_BUFFER_TOO_SMALL = -9009;
// The version-2 lookups' answer for a user found neither in the directory
// nor in AD.
constexpr int32_t VRU_ERR_NO_SUCH_USER = -9001;
constexpr int32_t VRU_USER_AD = 2;  // user type of the version-2 record
constexpr int32_t VRU_ERR_SID_UNRESOLVED = -9008;
constexpr int VRU_SID_BLOCK_SIZE = 68;     // a SID as the version-2 record and the file system hold it
constexpr int VRU_SID_STRING_SIZE = 192;   // room for a SID's text (15 sub-authorities)
constexpr int32_t VRU_LOOKUP_BY_NAME = 0;  // flags of the version-2 name lookup
constexpr int32_t VRU_LOOKUP_BY_GUID = 1;  // flags of the version-2 GUID lookup

// The user record of the version-2 lookups, zero-filled by the caller.
struct vru_user_record {
  int32_t type;  // VRU_USER_AD for an AD user
  uint8_t reserved0[8];
  uint8_t guid[16];
  uint8_t sid[64];
  uint32_t sid_value;  // kept with the SID as the file system's quota entries hold it
  uint8_t reserved1[4];
  char object_class[68];
  char* name;  // allocated by the library, freed by the caller
};
static_assert(sizeof(vru_user_record) == 176);
static_assert(offsetof(vru_user_record, guid) == 12);
static_assert(offsetof(vru_user_record, sid) == 28);
static_assert(offsetof(vru_user_record, sid_value) == 92);
static_assert(offsetof(vru_user_record, object_class) == 100);
static_assert(offsetof(vru_user_record, name) == 168);

extern "C" {

// GUID text into its 16-byte form; 0 on success.
int32_t vrulib_string_to_guid(const char* text, uint8_t* guid);

// A 16-byte GUID as text, into a buffer of VRU_GUID_STRING_SIZE bytes; 0 on
// success.
int32_t vrulib_guid_to_string(const uint8_t* guid, char* text);

// The user of a GUID: type, raw SID, user id, a value not read by the add-ons,
// and the user's name (allocated by the library, freed by the caller).
int32_t vrulib_get_userinfo_from_guid(const uint8_t* guid, int32_t* user_type, uint8_t* sid, uint32_t* uid,
                                      int32_t* reserved, char** name);

// The user of a distinguished name: type, GUID, raw SID, user id and a value
// not read by the add-ons.
int32_t vrulib_get_userinfo_from_name(const char* dn, int32_t* user_type, uint8_t* guid, uint8_t* sid, uint32_t* uid,
                                      int32_t* reserved);

// The security equivalence of a name given in UTF-16 (terminated): *count
// holds the capacity of list in entries on entry and the entries written (or
// needed, with VRU_ERR_BUFFER_TOO_SMALL) on return; *supervisor the user's
// supervisor flag.
int32_t vrulib_get_sevlist_from_name(const uint16_t* name, uint32_t* count, uint8_t* list, int32_t* supervisor);

// The security equivalence of a raw SID: the list is allocated by the library
// and freed by the caller.
int32_t vrulib_get_sevlist_from_sid(const uint8_t* sid, uint32_t* count, uint8_t** list, int32_t* supervisor);

// The version-2 lookups, into a zero-filled record: a user by name (a
// directory name or an AD name; flags 0), by 16-byte GUID (flags 1) or by
// SID block (68 bytes). VRU_ERR_NO_SUCH_USER: no such user;
// VRU_ERR_SID_UNRESOLVED (SID lookup): the SID names no user of the
// directory or of AD (a well-known SID, for one).
int32_t vrulib_get_userinfo_from_name_v2(const char* name, int32_t flags, vru_user_record* user);
int32_t vrulib_get_userinfo_from_guid_v2(const uint8_t* guid, int32_t flags, vru_user_record* user);
int32_t vrulib_get_userinfo_from_sid_v2(const uint8_t* sid_block, vru_user_record* user);

// A packed SID (revision, sub-authority count, 48-bit big-endian authority,
// 32-bit little-endian sub-authorities) as "S-1-..." text, into a buffer of
// VRU_SID_STRING_SIZE bytes; and such a text into a SID block of 68 bytes
// (the SID, then its length in bytes at 64). 0 on success.
int32_t vrulib_sid_to_string(const uint8_t* sid, char* text);
int32_t vrulib_string_to_sid(const char* text, uint8_t* sid);

}  // extern "C"
