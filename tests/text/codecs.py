"""What every byte is to become, worked out by Python's own cp1252 and cp850
codecs: a character that both code pages have becomes itself; of the other
Windows-1252 signs those with a plain look-alike become it, the rest "?"; a
code page 850 character that Windows-1252 lacks becomes "?". One line per
byte: the byte, its code page 850 form, its Windows-1252 form, its character
in Windows-1252 (-1: none) and in code page 850."""
look = {"\u201a": "'", "\u201e": '"', "\u201c": '"', "\u201d": '"', "\u2018": "'", "\u2019": "'",
        "\u2022": "\u00b7", "\u2013": "-", "\u2014": "-", "\u2039": "\u00ab", "\u203a": "\u00bb",
        "\u02c6": "^", "\u02dc": "~"}
def char(b, codec):
    try:
        return bytes([b]).decode(codec)
    except UnicodeDecodeError:
        return None
def to(ch, codec):
    try:
        return ch.encode(codec)[0]
    except UnicodeEncodeError:
        return None
for b in range(256):
    ansi, oem = char(b, "cp1252"), char(b, "cp850")
    if b < 0x80:
        to_oem = to_ansi = b
    else:
        to_oem = ord("?") if ansi is None else to(ansi, "cp850")
        if to_oem is None:
            to_oem = to(look[ansi], "cp850") if ansi in look else ord("?")
        to_ansi = to(oem, "cp1252")
        if to_ansi is None:
            to_ansi = ord("?")
    print(b, to_oem, to_ansi, -1 if ansi is None else ord(ansi), ord(oem))
