# Writes the help file's table of contents from the help page's own headings,
# so that the two never disagree: the <h1>, every <h2> and every <h3> that
# carries an anchor become entries, the <h3>s nested under the heading before.
# Usage: cmake -DPAGE=index.html -DOUTPUT=Selkin_e.hhc -P HelpContents.cmake
file(STRINGS "${PAGE}" lines REGEX "<h[123][^>]*><a name=\"[^\"]+\"></a>")

function(html_text raw out)
  string(REGEX REPLACE "<[^>]*>" "" text "${raw}")
  string(REPLACE "\"" "&quot;" text "${text}")
  string(STRIP "${text}" text)
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

set(toc "<!DOCTYPE HTML PUBLIC \"-//IETF//DTD HTML//EN\">\n<html>\n<body>\n<ul>\n")
set(nested OFF)
foreach(line IN LISTS lines)
  string(REGEX MATCH "<h([123])[^>]*><a name=\"([^\"]+)\"></a>(.*)</h[123]>" found "${line}")
  if(NOT found)
    message(FATAL_ERROR "HelpContents: a heading that does not end on its line: ${line}")
  endif()
  set(level ${CMAKE_MATCH_1})
  set(anchor ${CMAKE_MATCH_2})
  html_text("${CMAKE_MATCH_3}" title)
  if(level EQUAL 3 AND NOT nested)
    string(APPEND toc "<ul>\n")
    set(nested ON)
  elseif(level LESS 3 AND nested)
    string(APPEND toc "</ul>\n")
    set(nested OFF)
  endif()
  # The page's title leads to the page itself, not to a place on it.
  if(level EQUAL 1)
    set(target "index.html")
  else()
    set(target "index.html#${anchor}")
  endif()
  string(APPEND toc "<li><object type=\"text/sitemap\">"
    "<param name=\"Name\" value=\"${title}\">"
    "<param name=\"Local\" value=\"${target}\"></object>\n")
endforeach()
if(nested)
  string(APPEND toc "</ul>\n")
endif()
string(APPEND toc "</ul>\n</body>\n</html>\n")
file(WRITE "${OUTPUT}" "${toc}")
