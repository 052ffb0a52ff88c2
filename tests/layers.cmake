# What each layer may include from outside our tree. The include roots already stop a wrong include of
# our own headers at compile time; libraries sit on the system's include path, so this check holds the
# line for them: the game includes the standard library only and never names GLM (its maths come
# through the engine's headers), and the engine's public headers include the standard library and GLM.
#   cmake -DROOT=<source root> -P tests/layers.cmake

set(layers
  "game/*/*.h|game/*/*.cpp|the standard library"
  "platform/*.h|platform/*.h|the standard library and GLM")
set(allowed_game "^<[a-z_]+>$")
set(allowed_platform "^<([a-z_]+|glm/[a-z_/0-9]+\\.hpp)>$")

set(problems "")
foreach(layer IN LISTS layers)
  string(REPLACE "|" ";" parts "${layer}")
  list(GET parts 0 headers)
  list(GET parts 1 sources)
  list(GET parts 2 what)
  file(GLOB files ${ROOT}/${headers} ${ROOT}/${sources})
  if(headers MATCHES "^game")
    set(allowed "${allowed_game}")
  else()
    set(allowed "${allowed_platform}")
  endif()
  foreach(file IN LISTS files)
    file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*<")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*(<[^>]*>).*$" "\\1" header "${line}")
      if(NOT header MATCHES "${allowed}")
        file(RELATIVE_PATH name ${ROOT} ${file})
        string(APPEND problems "\n  ${name}: #include ${header} (this layer includes ${what} only)")
      endif()
    endforeach()
    # Nor may the game name GLM itself: its maths come through platform/math.h.
    if(headers MATCHES "^game")
      file(STRINGS ${file} uses REGEX "glm::")
      foreach(line IN LISTS uses)
        file(RELATIVE_PATH name ${ROOT} ${file})
        string(STRIP "${line}" line)
        string(APPEND problems "\n  ${name}: ${line} (the game's maths come through platform/math.h)")
      endforeach()
    endif()
  endforeach()
endforeach()

if(problems)
  message(FATAL_ERROR "includes outside their layer:${problems}")
endif()
