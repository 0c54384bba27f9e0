#!/bin/sh
# A folder of tiles on a Slurm cluster, one slice of it per task of a job
# array: task K of N filters the K-th of N equal slices of the folder's
# sorted .las files, so the array takes every tile once, whatever N is.
#
#   sbatch --array=1-N tamsift-tiles.sbatch TILES OUTPUT ATTRIBUTE MIN MAX
#
# Tamsift-batch must be on the compute nodes' PATH, and TILES and OUTPUT on
# a file system that they share. Each task writes its own report,
# OUTPUT/report-K.csv; a task that ends with status 1 had a tile refused or
# failed, and its report and log say which.
#SBATCH --job-name=tamsift-tiles
#SBATCH --array=1-8
#SBATCH --cpus-per-task=2
#SBATCH --mem=1G
#SBATCH --time=02:00:00
#SBATCH --output=tamsift-tiles-%A-%a.log
set -eu
if [ $# -ne 5 ]; then
  echo "usage: sbatch --array=1-N tamsift-tiles.sbatch TILES OUTPUT ATTRIBUTE MIN MAX" >&2
  exit 2
fi
mkdir -p "$2"
exec Tamsift-batch -q -j "${SLURM_CPUS_PER_TASK:-1}" \
  --shard "$SLURM_ARRAY_TASK_ID/$SLURM_ARRAY_TASK_COUNT" \
  --report "$2/report-$SLURM_ARRAY_TASK_ID.csv" -o "$2" "$3" "$4" "$5" "$1"
