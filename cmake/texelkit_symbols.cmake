# cmake -DEXPORTS=exports.txt -DPLATFORM_MAP=exports.map -DOUT=symbols -DMAJOR=1 -P texelkit_symbols.cmake
# The Debian symbols file of libtexelkit<MAJOR>: every name the version
# script exports, each there since 1.0.0, for the library and the checked
# library (the same names), and the platform layer's conversions.
file(STRINGS ${EXPORTS} names)
file(STRINGS ${PLATFORM_MAP} platform_lines REGEX "^ +[A-Za-z_][A-Za-z0-9_]*;$")
set(text "")
foreach(library libtexelkit libtexelkit-checked libtexelkit-platform)
  string(APPEND text "${library}.so.${MAJOR} libtexelkit${MAJOR} #MINVER#\n")
  if(library STREQUAL libtexelkit-platform)
    foreach(line ${platform_lines})
      string(STRIP "${line}" line)
      string(REPLACE ";" "" name "${line}")
      string(APPEND text " ${name}@Base 1.0.0\n")
    endforeach()
  else()
    foreach(name ${names})
      string(APPEND text " ${name}@Base 1.0.0\n")
    endforeach()
  endif()
endforeach()
file(WRITE ${OUT} "${text}")
