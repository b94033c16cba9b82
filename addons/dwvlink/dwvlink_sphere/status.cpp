/*
 * Answers the connections row and the three status rows. Each work function hands dwv_read five
 * things: the record slot in the DwvData instance, the library function that allocates that slot,
 * the text logged when allocation fails, the DwvMessage for a failed fetch, and a writer that
 * turns the record into the JSON answer. The three status rows share one record slot and allocator
 * through read_status and differ in which parts they write. The full status writes everything, the
 * cluster status writes only the peers, and the resource status writes only the resources.
 * dwv_write_list walks every list through a next-link function.
 */
#include "status.h"

#include "keys.h"

using namespace dwv_status;

namespace {

// Looks the number up in kDwvConnectionStates, the same table status.h gives the answer's
// connectionState field; a value the table lacks is written as "unknown" instead of failing the
// answer.
const char* connection_state(uint32_t state) {
  const char* name = name_of_value(kDwvConnectionStates, state);
  return name != nullptr ? name : "unknown";
}

void write_peer_status(JsonText& out, const dwv_status_record& record) {
  // Both the head (record.peers) and each entry's next link go through dwv_load<dwv_peer_status>,
  // so every entry is loaded before its name and state are written.
  dwv_write_list(out, dwv_answer_keys[dwv_answer_key::dwvPeerStatus], dwv_load<dwv_peer_status>(record.peers),
                 [](const dwv_peer_status& p) { return dwv_load<dwv_peer_status>(p.next); },
                 [](JsonText& o, const dwv_peer_status& p) {
                   create_field_utf8(o, dwv_keys[dwv_key::peerClusterName], p.name);
                   create_string_utf8(o, dwv_keys[dwv_key::connectionState], connection_state(p.state));
                 });
}

void write_resource_status(JsonText& out, const dwv_status_record& record) {
  // The resource list is loaded like the peer list; its head is record.resources.
  dwv_write_list(out, dwv_answer_keys[dwv_answer_key::dwvResStatus], dwv_load<dwv_resource_status>(record.resources),
                 [](const dwv_resource_status& r) { return dwv_load<dwv_resource_status>(r.next); },
                 [](JsonText& o, const dwv_resource_status& r) {
                   create_field_utf8(o, comn_keys[comn_key::resourceName], r.name);
                   create_field_utf8(o, dwv_keys[dwv_key::location], r.location);
                   // Only DWV_RESOURCE_SECONDARY is written as "STATE_SECONDARY"; every other
                   // value, including ones outside kDwvResourceStates, becomes "STATE_PRIMARY".
                   create_string_utf8(o, dwv_keys[dwv_key::dwvState],
                                      r.state == DWV_RESOURCE_SECONDARY ? "STATE_SECONDARY" : "STATE_PRIMARY");
                 });
}

// Rows 5, 7 and 9 all read into status_rec with DWVLIB_AllocStatus and the same memory-failure
// text, so only the DwvMessage and the writer vary.
template <class Write>
void read_status(void* raw, const DwvMessage& message, Write write) {
  DwvData* data = dwv_of(raw);
  dwv_read(data, data->status_rec, DWVLIB_AllocStatus, "Memory allocation for DWV Status in instance data failed.",
           message, write);
}

}  // namespace

void dwv_get_connections(napi_env, void* raw) {
  DwvData* data = dwv_of(raw);
  // Connections use their own slot and the DWVSDK_AllocPeerConnections allocator. Unlike the
  // status lists, the connection links are followed directly through c.next, with no dwv_load.
  dwv_read(data, data->connections_rec, DWVSDK_AllocPeerConnections,
           "Memory allocation for DWV connections in instance data failed.", kGetConnections,
           [](JsonText& out, const dwv_peer_connections_record& record) {
             dwv_write_list(out, dwv_keys[dwv_key::connections], record.connections,
                            [](const dwv_connection& c) { return c.next; },
                            [](JsonText& o, const dwv_connection& c) {
                              create_field_utf8(o, dwv_keys[dwv_key::clusterName], c.cluster);
                              create_field_utf8(o, comn_keys[comn_key::userName], c.user);
                              create_field_utf8(o, comn_keys[comn_key::ipAddress], c.address);
                              create_string_utf8(o, dwv_keys[dwv_key::connectionState], connection_state(c.state));
                            });
           });
}

void dwv_get_status(napi_env, void* raw) {
  // The writing order is the Status object with its clusterName, then the peer list, then the
  // resource list, the same order kStatusAnswer declares in status.h.
  read_status(raw, kGetStatus, [](JsonText& out, const dwv_status_record& record) {
    out.begin_object(dwv_answer_keys[dwv_answer_key::Status]);
    create_field_utf8(out, dwv_keys[dwv_key::clusterName], record.name);
    out.end_object();
    write_peer_status(out, record);
    write_resource_status(out, record);
  });
}

// Row 7 writes only the peer list, and row 9 below writes only the resource list, each from a
// fresh status read.
void dwv_get_cluster_status(napi_env, void* raw) { read_status(raw, kGetClusterStatus, write_peer_status); }

void dwv_get_resource_status(napi_env, void* raw) { read_status(raw, kGetResourceStatus, write_resource_status); }
