# The browser build's game: fieldhop.js with its fieldhop.wasm, and the assets packed beside them in
# fieldhop.data, which the module fetches and mounts at /assets before main() (the binary's folder is
# "/" there, so that is where the game looks by default). tools/web puts them on our own page.
target_link_options(fieldhop PRIVATE
  # The page offers the journal from the file system, and the backend mounts IndexedDB under /data.
  -sFORCE_FILESYSTEM=1 -lidbfs.js "-sEXPORTED_RUNTIME_METHODS=['FS','callMain']"
  -sALLOW_MEMORY_GROWTH=1
  # A run with a frame count ends with the game's exit code, as on the desktop.
  -sEXIT_RUNTIME=1
  "--preload-file=${FIELDHOP_ASSETS_DIR}@/assets")
set_property(TARGET fieldhop APPEND PROPERTY LINK_DEPENDS ${FIELDHOP_ASSETS_DIR}/Scenes/Game.json)
