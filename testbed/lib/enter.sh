#!/usr/bin/env bash
# Runs inside the new namespaces as PID 1: lays the sandbox over the machine,
# then runs the command. Arguments: SANDBOX BUILD_DIR CMD [ARGS...].
set -euo pipefail
sandbox=$1 build_dir=$2
shift 2

# Read-only root: every mount but /proc (and what is mounted below later).
while read -r mountpoint; do
  case "$mountpoint" in /proc|/proc/*) continue ;; esac
  mount -o remount,bind,ro "$mountpoint" 2>/dev/null || true
done < <(awk '{print $5}' /proc/self/mountinfo | sort -u)

# The sandbox stays writable.
mount --bind "$sandbox" "$sandbox"
mount -o remount,bind,rw "$sandbox"

# The namespace's own host name and network (unshare --uts --net): the host
# name is the first line of the fixture's etc/hostname, and loopback is the
# only interface, so that names resolve from the fixture's etc/hosts and no
# packet leaves the machine.
if [ -s "$sandbox/etc/hostname" ]; then
  read -r hostname < "$sandbox/etc/hostname" || true
  [ -z "$hostname" ] || printf '%s' "$hostname" > /proc/sys/kernel/hostname
fi
ip link set lo up

# The fixture's proc/stat and proc/cpuinfo over the namespace's own: bound,
# so that a rewrite of the sandbox's file in place shows through at once.
for name in stat cpuinfo; do
  if [ -f "$sandbox/proc/$name" ]; then mount --bind "$sandbox/proc/$name" "/proc/$name"; fi
done

# The fixture's usr/bin/<name> over the machine's /usr/bin/<name> (a command
# run by its full path, lscpu say), which must exist: the root is read-only.
# The file keeps its mode, so a fixture's 0644 file is a command that cannot
# be run.
if [ -d "$sandbox/usr/bin" ]; then
  for file in "$sandbox"/usr/bin/*; do
    [ -f "$file" ] || continue
    target=/usr/bin/$(basename "$file")
    if [ -e "$target" ]; then
      mount --bind "$file" "$target"
    else
      echo "testbed/run: this machine has no $target for the fixture's usr/bin/$(basename "$file") to lie over" >&2
    fi
  done
fi

# The libraries the add-ons open by path (the VLDB client, the JRH
# management library): the stand-in, unless the fixture puts its own file (a
# reduced build, something that is not a library) at that path or lists the
# file's name in lib/ABSENT.
for name in libvlrpc.so libjrhapi.so; do
  path=$sandbox/opt/tarvik/lib64/$name
  if [ ! -e "$path" ] && [ ! -L "$path" ] && ! grep -qsx "$name" "$sandbox/lib/ABSENT"; then
    mkdir -p "$(dirname "$path")"
    ln -s "$build_dir/testbed/$name" "$path"
  fi
done

# etc/, opt/ and sbin/ of the sandbox over /etc, /opt and /sbin (stub
# commands at fixed paths); writes land in the sandbox.
for dir in etc opt sbin; do
  [ -d "/$dir" ] || continue
  target=$(readlink -f "/$dir")
  mkdir -p "$sandbox/$dir" "$sandbox/.overlay/$dir"
  mount -t overlay overlay -o "lowerdir=$target,upperdir=$sandbox/$dir,workdir=$sandbox/.overlay/$dir" "$target"
done

# File-system volumes: each folder of the fixture's volumes/ becomes a tmpfs
# named after the volume, mounted at /media/pvf/<name> and filled with the
# folder's content, so that the mount table lists it as the server's would.
if [ -d "$sandbox/volumes" ]; then
  mount -t tmpfs -o mode=755 vra-media /media
  for volume in "$sandbox"/volumes/*/; do
    [ -d "$volume" ] || continue
    name=$(basename "$volume")
    mkdir -p "/media/pvf/$name"
    mount -t tmpfs -o mode=755 "$name" "/media/pvf/$name"
    cp -a "$volume." "/media/pvf/$name/"
  done
  # Owners and modes that volumes.json gives an object ("uid", "gid",
  # "mode"; "" is the volume's root), applied to the copies.
  if [ -f "$sandbox/volumes.json" ]; then
    node -e '
      const fs = require("node:fs");
      const volumes = JSON.parse(fs.readFileSync(process.argv[1], "utf8"));
      for (const [volume, objects] of Object.entries(volumes))
        for (const [rel, o] of Object.entries(objects)) {
          const file = `/media/pvf/${volume}/${rel}`;
          if ((o.uid !== undefined || o.gid !== undefined) && fs.existsSync(file))
            fs.lchownSync(file, o.uid ?? fs.lstatSync(file).uid, o.gid ?? fs.lstatSync(file).gid);
          if (o.mode !== undefined && fs.existsSync(file)) fs.chmodSync(file, o.mode);
        }' "$sandbox/volumes.json"
  fi
fi

# The loader path: the stand-ins of the build, then the fixture's lib/ laid
# over them (a file there replaces the stand-in of that name: a broken or
# reduced build, or not a library at all); names listed in lib/ABSENT are
# taken away, as on a server that lacks the library.
loader=$sandbox/.loader
mkdir -p "$loader"
for lib in "$build_dir"/testbed/*.so "$build_dir"/testbed/*.so.*; do
  [ -e "$lib" ] && ln -sf "$lib" "$loader/"
done
if [ -d "$sandbox/lib" ]; then
  for entry in "$sandbox"/lib/*; do
    [ -e "$entry" ] || [ -L "$entry" ] || continue
    [ "$(basename "$entry")" = ABSENT ] && continue
    ln -sf "$entry" "$loader/"
  done
  if [ -f "$sandbox/lib/ABSENT" ]; then
    while read -r name; do [ -n "$name" ] && rm -f "$loader/$name"; done < "$sandbox/lib/ABSENT"
  fi
fi

export VRA_SANDBOX=$sandbox
export TMPDIR=$sandbox/tmp

# The pairing service, a process of its own as on a server, when the
# fixture gives it a state: started before CMD (and before the preloads,
# which are CMD's), waited for until its socket accepts (at most ~2 s). It
# dies with the namespace.
if [ -f "$sandbox/state/dwv.json" ] && [ -x "$build_dir/testbed/dwvd" ]; then
  "$build_dir/testbed/dwvd" </dev/null >/dev/null 2>>"$sandbox/dwvd.log" &
  for _ in $(seq 40); do [ -S "$sandbox/run/dwv.sock" ] && break; sleep 0.05; done
fi
export PATH="$sandbox/bin:$PATH"
export LD_LIBRARY_PATH="$loader${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
preload=()
[ -f "$build_dir/testbed/libvra_shim.so" ] && preload+=("$build_dir/testbed/libvra_shim.so")
[ -n "${VRA_TESTBED_PRELOAD:-}" ] && preload+=("$VRA_TESTBED_PRELOAD")
if ((${#preload[@]})); then
  export LD_PRELOAD="${preload[*]}${LD_PRELOAD:+ $LD_PRELOAD}"
fi

# PID 1 of the namespace stays this shell, so that orphans are reaped and
# CMD keeps the ordinary signal behaviour.
status=0
"$@" || status=$?
exit $status
