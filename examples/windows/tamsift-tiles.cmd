@echo off
rem The points of every .las tile of a folder whose attribute lies in a
rem range, under the same names in another folder, with one CSV row per
rem tile in OUTPUT\report.csv. From cmd, PowerShell or a scheduled task:
rem   tamsift-tiles.cmd TILES OUTPUT ATTRIBUTE MIN MAX
rem Tamsift-batch.exe must be on the PATH (the zip's bin folder). The exit
rem code is Tamsift-batch's: 0 when every tile was kept or had no point in
rem the range, 1 when a tile was refused or failed (the report says which),
rem 2 for a usage error.
setlocal
if "%~5"=="" (
  echo usage: tamsift-tiles.cmd TILES OUTPUT ATTRIBUTE MIN MAX 1>&2
  exit /b 2
)
if not exist "%~2" mkdir "%~2"
Tamsift-batch -o "%~2" --report "%~2\report.csv" %3 %4 %5 "%~1"
exit /b %ERRORLEVEL%
