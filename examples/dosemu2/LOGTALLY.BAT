@ECHO OFF
REM LOGTALLY.BAT: the bulletin, made by the Linux program through
REM dosemu2's unix command. CALL it from the BBS's event batch shortly
REM before midnight, with the BBS idle (no caller, no mail session).
unix /usr/local/bin/logtally-event
IF ERRORLEVEL 255 GOTO REFUSED
IF ERRORLEVEL 241 GOTO PANIC
IF ERRORLEVEL 1 GOTO FAILED
ECHO LOGTALLY: the bulletin is written.
GOTO END
:REFUSED
ECHO LOGTALLY: unix did not run it; is it in $_unix_exec of .dosemurc?
GOTO END
:PANIC
ECHO LOGTALLY stopped: a directory or file of the BBS was not found.
ECHO Run "logtally --check" on Linux to see which.
GOTO END
:FAILED
ECHO LOGTALLY failed (ERRORLEVEL 1 or more); see "man logtally".
:END
