# The teaching content: tools/content/compile.mjs reads the source tree under
# app/core/content (Help topics, samples, starters), checks every rule of it
# and writes the five JSON documents into ${QUILLBAY_CONTENT_DIR}. The
# embedding of the documents takes them from there and depends on the
# target content_documents. The same run checks the template gallery
# (gallery/: templates, picture sources and the committed renders) and lays
# it out as gallery/ beside the built program, where the program looks.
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
file(GLOB_RECURSE gallery_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/gallery/*)
file(GLOB content_tools CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/content/*.mjs)
set(QUILLBAY_GALLERY_DIR ${CMAKE_BINARY_DIR}/gallery CACHE INTERNAL "")
add_custom_command(
  OUTPUT ${QUILLBAY_CONTENT_DOCUMENTS} ${QUILLBAY_GALLERY_DIR}/templates.json
  COMMAND ${QUILLBAY_NODE} ${CMAKE_SOURCE_DIR}/tools/content/compile.mjs ${QUILLBAY_CONTENT_DIR}
          --gallery-out ${QUILLBAY_GALLERY_DIR}
  DEPENDS ${content_sources} ${gallery_sources} ${content_tools} ${CMAKE_SOURCE_DIR}/package-lock.json
  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
  COMMENT "Compiling and checking the teaching content and the template gallery"
  VERBATIM)
# Every laid-out picture must decode, not only carry a WebP header.
set(gallery_decoded ${CMAKE_BINARY_DIR}/gallery-decoded.stamp)
add_custom_command(
  OUTPUT ${gallery_decoded}
  COMMAND gallery-picture-check ${QUILLBAY_GALLERY_DIR}
  COMMAND ${CMAKE_COMMAND} -E touch ${gallery_decoded}
  DEPENDS ${QUILLBAY_GALLERY_DIR}/templates.json ${gallery_sources} gallery-picture-check
  COMMENT "Decoding the template gallery's pictures"
  VERBATIM)
# Every built-in picture must show its subject where the lessons say it does.
set(builtin_pictures_probed ${CMAKE_BINARY_DIR}/builtin-pictures-probed.stamp)
file(GLOB builtin_pictures CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/app/core/content/pictures/*.jpg)
add_custom_command(
  OUTPUT ${builtin_pictures_probed}
  COMMAND builtin-picture-check ${CMAKE_SOURCE_DIR}/app/core/content/pictures
  COMMAND ${CMAKE_COMMAND} -E touch ${builtin_pictures_probed}
  DEPENDS ${builtin_pictures} builtin-picture-check
  COMMENT "Looking at the built-in pictures"
  VERBATIM)
add_custom_target(content_documents ALL DEPENDS ${QUILLBAY_CONTENT_DOCUMENTS} ${QUILLBAY_GALLERY_DIR}/templates.json ${gallery_decoded} ${builtin_pictures_probed})
