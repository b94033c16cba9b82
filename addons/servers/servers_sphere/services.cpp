// Operation 103, GetDataFromVRAServices: counts taken from the product's
// services; operation 104, ExecuteActions: the restart or shutdown of the
// machine, started once the request has been answered.
#include <sys/reboot.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "binding.h"
#include "catalogue.h"
#include "cluster.h"
#include "platform/vtxclient.h"
#include "servers_sphere.h"

void servers_get_data_from_vra_services(napi_env, void* raw) {
  ServersData* d = servers_of(raw);
  work_for_supervisor(d, d->dn, [&] {
    // Every count is taken, whatever the request names; a service whose
    // library the server lacks counts 0.
    if (is_qlmsdk_loaded.load(std::memory_order_acquire) == 0) load_qlmsdk_functions();
    // The library is loaded on demand, and its flag is read with acquire ordering; the count is
    // taken only when both the load and the function pointer succeeded.
    if (is_qlmsdk_loaded.load(std::memory_order_acquire) != 0 && QLM_MyNodeResourcesCount != nullptr) {
      // The pid is passed by pointer; the call fills count, an 8-bit value that is widened into
      // resources_count.
      int32_t pid = getpid();
      uint8_t count = 0;
      if (const int32_t rc = QLM_MyNodeResourcesCount(&pid, &count); rc != 0) {
        // The cluster library's code is converted before recording, while the CIFS and VTX codes
        // are recorded as returned.
        record_failure(d, convert_qlm_code_to_napi_code(rc), cat::failed_to_get_node_resources_count, "",
                       "Failed to get resources count of the node");
        return;
      }
      d->resources_count = count;
    }
    if (is_cifsmgmtclient_loaded.load(std::memory_order_acquire) == 0) load_cifsmgmtclient_functions();
    if (is_cifsmgmtclient_loaded.load(std::memory_order_acquire) != 0 && CIFSLIB_GetConnectionsCount != nullptr) {
      // The count is written straight into the record, so on failure cifs_connections may hold
      // whatever the library left in it.
      if (const int32_t rc = CIFSLIB_GetConnectionsCount(&d->cifs_connections); rc != 0) {
        record_failure(d, rc, cat::failed_to_get_cifs_connections_count, "", "Failed to get the CIFS connections count");
        return;
      }
    }
    // The VTX count is taken with no library check; as the work's last step, its failure needs no
    // return.
    if (const int32_t rc = VtxlibGetConnectionsCount(&d->vtx_connections); rc != 0)
      record_failure(d, rc, cat::failed_to_get_the_vtx_connections_count, "", "Failed to get the VTX connections count");
  });
}

void servers_convert_vradata_to_json(napi_env env, InstanceData* base, napi_value result) {
  auto* d = static_cast<ServersData*>(base);
  servers_answer_object(env, result, servers_keys[servers_key::vraData],
                        "Failed to create napi object to store VRA services data",
                        "Failed to copy VRA services data into vra-data object", [&](napi_value o) {
                          // Every count was collected, but only the requested ones are written to
                          // the answer.
                          if ((d->requested & kVraQlmResources) != 0)
                            create_uint32(env, o, servers_keys[servers_key::qlmResourcesCount], d->resources_count);
                          if ((d->requested & kVraCifsConnections) != 0)
                            create_uint32(env, o, servers_keys[servers_key::cifsConnectionsCount], d->cifs_connections);
                          if ((d->requested & kVraVtxConnections) != 0)
                            create_uint32(env, o, servers_keys[servers_key::vtxConnectionsCount], d->vtx_connections);
                        });
}

void servers_execute_actions(napi_env, void* raw) {
  ServersData* d = servers_of(raw);
  work_for_supervisor(d, d->dn, [&] {
    // nothrow new turns an allocation failure into a recorded error instead of an exception
    // leaving the worker.
    d->action.reset(new (std::nothrow) ServerAction{});
    if (!d->action) {
      record_failure(d, VRA_ERR_NO_MEMORY, cat::memory_allocation_failure, "",
                     "Failed to allocate memory for storing async task info");
      return;
    }
    // Only the request's bits are stored here; the work item and Promise are made later by
    // start_server_action, after servers_work_complete has sent the answer.
    d->action->actions = d->requested;
  });
}

namespace {

// Worker thread: the file systems synced, then the machine restarted (a
// restart wins) or powered off. Returns only when the system refuses.
void execute_action_on_server(napi_env, void* raw) {
  // raw is the ServerAction that start_server_action gave the work item; the completion frees it.
  auto* action = static_cast<ServerAction*>(raw);
  const bool restart = (action->actions & kActionRestart) != 0;
  // With neither bit set nothing happens, and the completion still resolves the Promise.
  if (!restart && (action->actions & kActionShutdown) == 0) return;
  // sync runs first so that written data reaches the disks before reboot, which does not flush
  // them itself.
  sync();
  // A successful restart or power-off does not return; on failure, errno is kept in action->error
  // for the log.
  if (reboot(restart ? RB_AUTOBOOT : RB_POWER_OFF) == 0) return;
  action->error = errno;
  if (restart) VRA_LOG_ERROR("Failed to restart the machine, error: %s", strerror(action->error));
  else VRA_LOG_ERROR("Failed to shutdown the machine, error: %s", strerror(action->error));
}

void execute_action_on_server_complete(napi_env env, napi_status, void* raw) {
  // Taking ownership here frees the record on every path; the Promise resolves with an empty
  // object even when the action failed, since no caller holds it.
  std::unique_ptr<ServerAction> action(static_cast<ServerAction*>(raw));
  napi_value empty;
  if (napi_create_object(env, &empty) == napi_ok) napi_resolve_deferred(env, action->deferred, empty);
  // The work item is deleted from its own completion, its last use; action, and with it
  // action->work, stays alive until the end of this scope.
  if (const napi_status status = napi_delete_async_work(env, action->work); status != napi_ok)
    VRA_LOG_ERROR("Failed to remove async work, error: %d", static_cast<int>(status));
}

}  // namespace

void start_server_action(napi_env env, std::unique_ptr<ServerAction> action) {
  // The raw pointer is kept so it can be handed to the work item while the unique_ptr still owns
  // the record.
  ServerAction* a = action.get();
  const int rc = create_promise_and_async_work(env, "Async execution of server action", &a->promise, &a->deferred,
                                               &a->work, execute_action_on_server, execute_action_on_server_complete, a);
  // On failure action still owns the record and frees it on leaving scope; no work item runs.
  if (rc != 0) {
    VRA_LOG_ERROR("Failed to create async work promise for executing the specified action on the server: %d", rc);
    return;
  }
  action.release();  // the work item's now, released by its completion
}
