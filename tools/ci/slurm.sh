#!/usr/bin/env bash
# Runs examples/slurm/tamsift-tiles.sbatch on a real single-node Slurm
# cluster: Debian's munge and Slurm daemons, started here as root without
# systemd or cgroups, with their key, sockets, state and logs in a scratch
# folder. The job array filters a folder of tiles, and every output must be
# byte for byte that of a single Tamsift run on its tile (no output where
# the tile has no point in the range). The daemons started here are stopped
# on every way out.
set -euo pipefail
cd "$(dirname "$0")/../.."
source_dir=$PWD
bin_dir=$source_dir/build/app
[ -x "$bin_dir/Tamsift-batch" ] || { echo "$bin_dir/Tamsift-batch is not built: run the README's test command first"; exit 1; }

need=()
command -v munged > /dev/null || need+=(munge)
command -v slurmctld > /dev/null || need+=(slurmctld)
command -v slurmd > /dev/null || need+=(slurmd)
command -v sbatch > /dev/null || need+=(slurm-client)
if [ ${#need[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${need[@]}" > /dev/null
fi

# munged wants the folder of its socket open to every user.
work=$(mktemp -d)
chmod 755 "$work"
daemons=()
stop_daemons() {
  local pid
  for pid in "${daemons[@]}"; do
    kill "$pid" 2> /dev/null || true
  done
  for pid in "${daemons[@]}"; do
    wait "$pid" 2> /dev/null || true
  done
}
on_exit() {
  local status=$?
  stop_daemons
  if [ $status -ne 0 ]; then
    for log in "$work"/*.log; do
      echo "--- $log"
      tail -20 "$log"
    done
  fi
  rm -rf "$work"
}
trap on_exit EXIT

mungekey -c -k "$work/munge.key"
munged -F --socket="$work/munge.socket" --key-file="$work/munge.key" --pid-file="$work/munged.pid" \
  --seed-file="$work/munged.seed" --log-file="$work/munged.log" > "$work/munged.out.log" 2>&1 &
daemons+=($!)

# The node as slurmd finds this machine (cores, memory), under a fixed name.
node=$(slurmd -C | sed -n 's/^NodeName=[^ ]* \(.*\)$/\1/p')
mkdir "$work/state" "$work/spool"
export SLURM_CONF=$work/slurm.conf
cat > "$SLURM_CONF" <<CONF
ClusterName=ci
SlurmctldHost=$(hostname -s)
SlurmUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$work/munge.socket
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
MpiDefault=none
MailProg=/bin/true
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
ReturnToService=2
StateSaveLocation=$work/state
SlurmdSpoolDir=$work/spool
SlurmctldPidFile=$work/slurmctld.pid
SlurmdPidFile=$work/slurmd.pid
SlurmctldLogFile=$work/slurmctld.log
SlurmdLogFile=$work/slurmd.log
NodeName=ci-node NodeAddr=127.0.0.1 $node State=UNKNOWN
PartitionName=ci Nodes=ci-node Default=YES MaxTime=INFINITE State=UP
CONF
# The socket first: the Slurm daemons authenticate through it at start.
for _ in $(seq 50); do
  [ -S "$work/munge.socket" ] && break
  sleep 0.1
done
slurmctld -D -f "$SLURM_CONF" > "$work/slurmctld.out.log" 2>&1 &
daemons+=($!)
slurmd -D -N ci-node -f "$SLURM_CONF" > "$work/slurmd.out.log" 2>&1 &
daemons+=($!)
for _ in $(seq 100); do
  [ "$(sinfo -h -n ci-node -o %t 2> /dev/null)" = idle ] && break
  sleep 0.2
done
sinfo

# Tiles of every outcome the job should meet: points kept, and none in the
# range (no output, status 0).
mkdir "$work/tiles" "$work/single"
cp data/sample.las "$work/tiles/sample.las"
for tile in laspy_simple1_1 lazperf_1815 liblas_1.2_3 liblas_TO_core_last_clip pdal_1.2-no-points; do
  cp "tests/data/real/$tile.las" "$work/tiles/"
done
for tile in "$work"/tiles/*.las; do
  "$bin_dir/Tamsift" "$tile" "$work/single/$(basename "$tile")" 9 2 2 > /dev/null || true
done

# Three tasks over six tiles, one core each so that they fit any machine;
# the job's script finds Tamsift-batch on the PATH that sbatch passes on. A
# job that never starts ends the wait after 15 minutes instead of CI's whole
# budget.
cd "$work"
PATH=$bin_dir:$PATH timeout 900 sbatch --wait --array=1-3 --cpus-per-task=1 \
  "$source_dir/examples/slurm/tamsift-tiles.sbatch" tiles out 9 2 2
cat tamsift-tiles-*.log
"$source_dir/tools/same_as_single_runs.sh" tiles single out
[ "$(ls single | wc -l)" -ge 3 ] || { echo "fewer than three tiles kept points: the check proves little"; exit 1; }
ls out
echo "the job array's outputs are those of single runs"
