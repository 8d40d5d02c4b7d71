#!/usr/bin/env bash
# Checks that the internal headers of a family (marked *internal* in platform/README.md and
# framework/README.md) are included only by the sources of that family: other libraries and
# the modules reach a family through its public headers. Tests may include them.
# Each entry: header (as included) and the folders whose sources may include it.
set -euo pipefail
cd "$(dirname "$0")/.."

internal=(
  "win/winimpl.h            platform/win"
  "win/gdiimpl.h            platform/win"
  "afx/ownerdraw.h          platform/afx"
  "base/sqlitedb.h          platform/base platform/registry platform/mapi"
  "com/classstore.h         platform/com"
  "com/remote.h             platform/com"
  "com/wire.h               platform/com"
  "mapi/core.h              platform/mapi"
  "mapi/objects.h           platform/mapi"
  "mapi/propobject.h        platform/mapi"
  "outlook/olbase.h         platform/outlook"
  "outlook/olobjects.h      platform/outlook"
  "outlook/olitem.h         platform/outlook"
  "sync/detail.h            platform/sync platform/process/process.cpp"
  "tasks/taskfile.h         platform/tasks"
  "core/appservices.h       framework/core"
  "data/odbcapi.h           framework/data"
  "data/hndusers.h          framework/data"
  "data/dbseams.h           framework/data"
  "data/dbprogress.h        framework/data"
)
code_dirs=(platform framework ledgerlane itemhold hookwell addin Pivotrelay)

status=0
for entry in "${internal[@]}"; do
  read -r header allowed <<<"$entry"
  pattern="#include \"\\(platform/\\|framework/\\)\\?${header//./\\.}\""
  while IFS= read -r file; do
    ok=0
    for a in $allowed; do
      case "$file" in "$a"|"$a"/*) ok=1 ;; esac
    done
    if [ $ok -eq 0 ]; then
      echo "internal header $header included by $file"
      status=1
    fi
  done < <(grep -rl --include='*.cpp' --include='*.h' -e "$pattern" "${code_dirs[@]}" 2>/dev/null || true)
done
if [ $status -eq 0 ]; then echo "internal headers stay in their families"; fi
exit $status
