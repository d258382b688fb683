# Writes OUT, a C++ unit that holds files as byte arrays (each ending in a
# zero byte that its size leaves out), named in namespace kavo::embedded:
#   cmake -DOUT=x.cpp -DHEADER=report/html_assets.h -DNAMES=a,b -DFILES=/p/a,/p/b -P embed_files.cmake
# The build runs it again whenever one of the files changes.
string(REPLACE "," ";" names "${NAMES}")
string(REPLACE "," ";" files "${FILES}")
set(text "// Made by cmake/embed_files.cmake when the program is built.\n#include \"${HEADER}\"\n\nnamespace kavo::embedded {\n")
foreach(name file IN ZIP_LISTS names files)
  file(READ "${file}" hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR bytes "${digits} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes_text "${hex}")
  string(APPEND text "\nconst unsigned char ${name}[] = {${bytes_text}0};\nconst std::size_t ${name}_size = ${bytes};\n")
endforeach()
string(APPEND text "\n}  // namespace kavo::embedded\n")
file(WRITE "${OUT}.tmp" "${text}")
file(RENAME "${OUT}.tmp" "${OUT}")
