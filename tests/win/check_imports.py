"""zorva.exe runs on its own: the libraries it loads are all Windows' own,
none of the compiler's (C++ run-time, libgcc, winpthread) that would have to
lie beside it."""
import re
import subprocess
import sys

# normaliz.dll (NormalizeString) has come with Windows since Vista.
SYSTEM = {"kernel32.dll", "msvcrt.dll", "user32.dll", "advapi32.dll", "shell32.dll", "ws2_32.dll", "ntdll.dll",
          "normaliz.dll"}

exe = sys.argv[1]
out = subprocess.run(["x86_64-w64-mingw32-objdump", "-p", exe], capture_output=True, text=True, check=True).stdout
dlls = sorted({m.lower() for m in re.findall(r"DLL Name: (\S+)", out)})
if not dlls:
    sys.exit("no imports found in %s" % exe)
foreign = [d for d in dlls if d not in SYSTEM and not d.startswith("api-ms-win-")]
print("imports:", ", ".join(dlls))
if foreign:
    sys.exit("not Windows' own: " + ", ".join(foreign))
