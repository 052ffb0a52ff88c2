# The browser build's game: fieldhop.js with its fieldhop.wasm, and the assets packed beside them in
# fieldhop.data, which the module fetches and mounts at /assets before main() (the binary's folder is
# "/" there, so that is where the game looks by default). tools/web puts them on our own page.
set(FIELDHOP_WEB_FONT /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf)
if(NOT EXISTS ${FIELDHOP_WEB_FONT})
  message(FATAL_ERROR "the browser build packs the UI's font ${FIELDHOP_WEB_FONT}: install fonts-dejavu-core")
endif()
target_link_options(fieldhop PRIVATE
  # The page offers the journal from the file system, and the backend mounts IndexedDB under /data.
  -sFORCE_FILESYSTEM=1 -lidbfs.js "-sEXPORTED_RUNTIME_METHODS=['FS','callMain']"
  -sALLOW_MEMORY_GROWTH=1
  # A run with a frame count ends with the game's exit code, as on the desktop.
  -sEXIT_RUNTIME=1
  "--preload-file=${FIELDHOP_ASSETS_DIR}@/assets"
  # The UI's font, where the game looks for it on a Debian desktop (tools/web installs the package).
  "--preload-file=${FIELDHOP_WEB_FONT}@${FIELDHOP_WEB_FONT}")
set_property(TARGET fieldhop APPEND PROPERTY LINK_DEPENDS ${FIELDHOP_ASSETS_DIR}/Scenes/Game.json)
