#!/bin/sh
# Runs a test program whose cases need root (mounts, other users, a cgroup): as it is when it
# is root already, else through sudo when `make test` holds its credentials (it asks once, as
# the install step does), else as it is, so that those cases skip and say why.
if [ "$(id -u)" -ne 0 ] && sudo -n -E true 2>/dev/null; then
  exec sudo -n -E "$@"
fi
exec "$@"
