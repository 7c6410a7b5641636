@ECHO OFF
REM LOGTALLY.BAT: the bulletin, made by the Linux program through
REM dosemu2's unix command. CALL it from the BBS's event batch shortly
REM before midnight, with the BBS idle (no caller, no mail session).
REM ERRORLEVEL n is true for n and every code above it: highest first.
unix /usr/local/bin/logtally-event
IF ERRORLEVEL 255 GOTO REFUSED
IF ERRORLEVEL 251 GOTO FAILED
IF ERRORLEVEL 247 GOTO NOTOPENED
IF ERRORLEVEL 245 GOTO NOTFOUND
IF ERRORLEVEL 244 GOTO CONFIG
IF ERRORLEVEL 241 GOTO NOTFOUND
IF ERRORLEVEL 1 GOTO FAILED
ECHO LOGTALLY: the bulletin is written.
GOTO END
:REFUSED
ECHO LOGTALLY: unix did not run it; is it in $_unix_exec of .dosemurc?
GOTO END
:NOTOPENED
ECHO LOGTALLY stopped: a file of the BBS stayed locked or cannot be read
ECHO (247/248 NODEINC.RA/NODEIDX.RA, 250 LASTCALL.BBS or a mail log).
ECHO Run it again with the BBS idle, or "logtally --check" on Linux.
GOTO END
:CONFIG
ECHO LOGTALLY stopped: CONFIG.RA cannot be opened or is not the record
ECHO of RemoteAccess 2.x. Run "logtally --check" on Linux to see which.
GOTO END
:NOTFOUND
ECHO LOGTALLY stopped: a directory or file of the BBS was not found.
ECHO Run "logtally --check" on Linux to see which.
GOTO END
:FAILED
ECHO LOGTALLY failed (ERRORLEVEL 1 or more); see "man logtally".
:END
