# The teaching content: tools/content/compile.mjs reads the source tree under
# app/core/content (Help topics, samples, starters), checks every rule of it
# and writes the five JSON documents into ${QUILLBAY_CONTENT_DIR}. The
# embedding of the documents takes them from there and depends on the
# target content_documents.
find_program(QUILLBAY_NODE node REQUIRED)

set(QUILLBAY_CONTENT_DIR ${CMAKE_BINARY_DIR}/content CACHE INTERNAL "")
set(QUILLBAY_CONTENT_DOCUMENTS "" CACHE INTERNAL "")
foreach(doc samples starters help help-design help-effects)
  list(APPEND QUILLBAY_CONTENT_DOCUMENTS ${QUILLBAY_CONTENT_DIR}/${doc}.json)
endforeach()
set(QUILLBAY_CONTENT_DOCUMENTS ${QUILLBAY_CONTENT_DOCUMENTS} CACHE INTERNAL "")

file(GLOB_RECURSE content_sources CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/app/core/content/help/*
  ${CMAKE_SOURCE_DIR}/app/core/content/samples/*
  ${CMAKE_SOURCE_DIR}/app/core/content/starters/*)
file(GLOB content_tools CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/content/*.mjs)
add_custom_command(
  OUTPUT ${QUILLBAY_CONTENT_DOCUMENTS}
  COMMAND ${QUILLBAY_NODE} ${CMAKE_SOURCE_DIR}/tools/content/compile.mjs ${QUILLBAY_CONTENT_DIR}
  DEPENDS ${content_sources} ${content_tools} ${CMAKE_SOURCE_DIR}/package-lock.json
  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
  COMMENT "Compiling and checking the teaching content"
  VERBATIM)
add_custom_target(content_documents ALL DEPENDS ${QUILLBAY_CONTENT_DOCUMENTS})
