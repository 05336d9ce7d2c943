# groff breaks lines only at spaces, and Chinese has none: let a manual page's lines break after
# Chinese punctuation (\: is a break point that prints nothing).
s/，/，\\:/g
s/。/。\\:/g
s/；/；\\:/g
s/、/、\\:/g
s/：/：\\:/g
s/）/）\\:/g
