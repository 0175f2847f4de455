# The two interface fonts and their licence texts, copied from the npm
# packages into the generated half of the page's file table.
set(qb_fonts_npm ${CMAKE_SOURCE_DIR}/node_modules/@fontsource-variable)
set(qb_fonts_out ${QUILLBAY_UI_GEN}/fonts)

# Pairs of source (under the npm folder) and name served under fonts/.
set(qb_font_files
  atkinson-hyperlegible-next/files/atkinson-hyperlegible-next-latin-wght-normal.woff2 atkinson-next.woff2
  atkinson-hyperlegible-mono/files/atkinson-hyperlegible-mono-latin-wght-normal.woff2 atkinson-mono.woff2
  atkinson-hyperlegible-next/LICENSE OFL.txt
  atkinson-hyperlegible-mono/LICENSE OFL-Mono.txt
)

list(LENGTH qb_font_files qb_font_count)
math(EXPR qb_font_last "${qb_font_count} - 1")
foreach(i RANGE 0 ${qb_font_last} 2)
  math(EXPR j "${i} + 1")
  list(GET qb_font_files ${i} qb_font_src)
  list(GET qb_font_files ${j} qb_font_name)
  set(qb_font_in ${qb_fonts_npm}/${qb_font_src})
  if(NOT EXISTS ${qb_font_in})
    message(FATAL_ERROR "Missing ${qb_font_in}: run npm ci in ${CMAKE_SOURCE_DIR}")
  endif()
  add_custom_command(
    OUTPUT ${qb_fonts_out}/${qb_font_name}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${qb_fonts_out}
    COMMAND ${CMAKE_COMMAND} -E copy ${qb_font_in} ${qb_fonts_out}/${qb_font_name}
    DEPENDS ${qb_font_in}
    COMMENT "Copying font file ${qb_font_name}"
    VERBATIM)
  list(APPEND QUILLBAY_UI_GEN_OUTPUTS ${qb_fonts_out}/${qb_font_name})
endforeach()
