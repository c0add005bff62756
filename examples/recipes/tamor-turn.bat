@echo off
rem tamor-turn.bat: every game under C:\VGAP in turn, before the host runs.
rem Each run appends to C:\TAMOR\LOGS\GAME.OUT: a time-stamped line before and
rem after it, its screen and its diagnostic line (2>&1), then the queue's
rem check by tamor-messages. Ends with exit code 1 if any run or check failed.
setlocal enabledelayedexpansion
set failed=0
if not exist C:\TAMOR\LOGS mkdir C:\TAMOR\LOGS
for /d %%G in (C:\VGAP\GAME*) do (
  set out=C:\TAMOR\LOGS\%%~nxG.OUT
  echo == !date! !time! %%~nxG: tamor %%G>>"!out!"
  tamor "%%G" >>"!out!" 2>&1
  set run=!errorlevel!
  echo == !date! !time! %%~nxG: tamor ended with status !run!>>"!out!"
  tamor-messages "%%G" >"%TEMP%\tamor-check.txt" 2>&1
  set check=!errorlevel!
  findstr /r /c:"Count [0-9]" /c:"^Check:" /c:"^entries " "%TEMP%\tamor-check.txt" >>"!out!"
  echo == !date! !time! %%~nxG: queue check status !check!>>"!out!"
  if not !run!==0 (echo tamor failed in %%G& set failed=1)
  if not !check!==0 (echo the queue of %%G is not consistent& set failed=1)
)
exit /b %failed%
