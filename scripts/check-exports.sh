#!/usr/bin/env bash
# Each module library may export its four COM entry points and nothing else.
set -euo pipefail
bindir=${1:-build/bin}
allowed='^(DllGetClassObject|DllCanUnloadNow|DllRegisterServer|DllUnregisterServer)$'
status=0
for lib in Ledgerlane Itemhold Hookwell OrvantisSync; do
  f="$bindir/lib$lib.so"
  if [ ! -f "$f" ]; then echo "missing: $f"; status=1; continue; fi
  extra=$(nm -D --defined-only "$f" | awk '{print $3}' | grep -v -E "$allowed" | grep -v '^$' || true)
  if [ -n "$extra" ]; then
    echo "lib$lib.so exports more than its COM entry points:"; echo "$extra" | head -20; status=1
  else
    echo "lib$lib.so: COM entry points only"
  fi
done
exit $status
