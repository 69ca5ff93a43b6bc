# cmake -DIN=<file> -DOUT=<file> -P Crlf.cmake: a copy with Windows' line ends.
file(READ ${IN} text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUT} "${text}")
