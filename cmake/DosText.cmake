# cmake -DIN=<text> -DOUT=<file> -P DosText.cmake: the text with DOS line
# ends (CR LF), as Windows editors expect.
file(READ ${IN} text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUT} "${text}")
