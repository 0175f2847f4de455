# The editor bundle: esbuild turns ui/editor/src into editor.bundle.js and
# the editor/ folder (one module per language and the chunks they share) in
# ${QUILLBAY_UI_GEN}. Chunk names carry content hashes, so the build script
# empties its output first and writes a manifest, which is the declared
# output; the embedding reads the folder itself.
find_program(QUILLBAY_NODE node REQUIRED)

set(editor_manifest ${CMAKE_CURRENT_BINARY_DIR}/editor-bundle.manifest)
file(GLOB_RECURSE editor_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/editor/src/*.js
  ${CMAKE_CURRENT_SOURCE_DIR}/editor/src/*.mjs)
add_custom_command(
  OUTPUT ${editor_manifest}
  BYPRODUCTS ${QUILLBAY_UI_GEN}/editor.bundle.js
  COMMAND ${QUILLBAY_NODE} ${CMAKE_CURRENT_SOURCE_DIR}/editor/src/build.mjs ${QUILLBAY_UI_GEN} ${editor_manifest}
  DEPENDS ${editor_sources} ${CMAKE_SOURCE_DIR}/package-lock.json
  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
  COMMENT "Bundling the editor"
  VERBATIM)
list(APPEND QUILLBAY_UI_GEN_OUTPUTS ${editor_manifest})

# Every import of every served module must name a served file. Deferred to
# the end of this folder so it sees every generated output.
function(quillbay_check_page_imports)
  file(GLOB_RECURSE page_modules CONFIGURE_DEPENDS ${QUILLBAY_UI_SOURCE}/*.js ${QUILLBAY_UI_SOURCE}/*.mjs)
  foreach(excluded ${QUILLBAY_UI_EXCLUDE})
    list(FILTER page_modules EXCLUDE REGEX "^${QUILLBAY_UI_SOURCE}/${excluded}(/|$)")
  endforeach()
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/page-imports.stamp)
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${QUILLBAY_NODE} ${CMAKE_SOURCE_DIR}/tools/check-imports.mjs
      --source ${QUILLBAY_UI_SOURCE} --gen ${QUILLBAY_UI_GEN} --exclude "${QUILLBAY_UI_EXCLUDE}" --stamp ${stamp}
    DEPENDS ${page_modules} ${QUILLBAY_UI_SOURCE}/index.html ${QUILLBAY_UI_GEN_OUTPUTS} ${CMAKE_SOURCE_DIR}/tools/check-imports.mjs
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
    COMMENT "Checking the page's imports"
    VERBATIM)
  add_custom_target(ui_imports_checked ALL DEPENDS ${stamp})
  # The generated outputs belong to ui_generated; building it first keeps
  # their rules from running twice at once.
  if(TARGET ui_generated)
    add_dependencies(ui_imports_checked ui_generated)
  endif()
endfunction()
cmake_language(DEFER CALL quillbay_check_page_imports)
