#!/usr/bin/env bash
# The holder of a session of scripts/win32-root, run as the first process of the session's
# namespace: it writes its pid (as the namespace sees it) to SDIR/inner and waits until SDIR/stop
# appears or the process OWNER that started the session ends (its start time is no longer BORN).
#
#   session-holder.sh SDIR OWNER BORN
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=proc.sh
source "$(dirname "$0")/proc.sh"
sdir=$1 owner=$2 born=$3
echo $$ >"$sdir/inner.new" && mv "$sdir/inner.new" "$sdir/inner"
until [ -e "$sdir/stop" ] || [ "$(started "$owner")" != "$born" ]; do sleep 1; done
