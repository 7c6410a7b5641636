@ECHO OFF
REM EVENT.BAT: LOGTALLY's bulletin, from the BBS's nightly event (CALL it
REM there) or from the Task Scheduler at 23:55:
REM   schtasks /Create /SC DAILY /ST 23:55 /TN LOGTALLY /TR "cmd /c cd /d C:\RA && C:\RA\LOGTALLY\EVENT.BAT"
REM It runs the LOGTALLY.EXE beside it, in the RemoteAccess folder, with
REM what it writes (standard error too) added to C:\RA\LOGTALLY.LOG, tries
REM again twice when another program kept an input file (250), and ends
REM with LOGTALLY's exit code as its ERRORLEVEL.
SETLOCAL
REM The RemoteAccess folder (CONFIG.RA) and the D'Bridge folder
REM (DBRIDGE.DL1, DBRIDGE.DL2).
SET LOGTALLY=C:\RA
SET DB=C:\DB
REM Seconds between the tries.
SET WAIT=30
IF NOT EXIST "%LOGTALLY%\" EXIT /B 3
CD /D "%LOGTALLY%"
SET TRIES=0
:RUN
SET /A TRIES=TRIES+1
ECHO === LOGTALLY %DATE% %TIME% >> LOGTALLY.LOG
"%~dp0LOGTALLY.EXE" >> LOGTALLY.LOG 2>&1
SET CODE=%ERRORLEVEL%
IF NOT "%CODE%"=="250" GOTO DONE
IF %TRIES% GEQ 3 GOTO DONE
ECHO === an input file was held by another program: trying again in %WAIT% seconds >> LOGTALLY.LOG
PING -n %WAIT% 127.0.0.1 > NUL
GOTO RUN
:DONE
IF "%CODE%"=="32" ECHO === the bulletin was in use or another run had the folder: yesterday's is as it was; run EVENT.BAT again >> LOGTALLY.LOG
IF "%CODE%"=="0" ECHO === the bulletin is written >> LOGTALLY.LOG
EXIT /B %CODE%
