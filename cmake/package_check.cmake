# Read by cpack before it packs: a package without the web page would be a package all the same,
# so it stops instead.
if(NOT EXISTS "${CPACK_CLOTHSIM_WEB_DIR}/app.wasm")
  message(FATAL_ERROR "no web page in ${CPACK_CLOTHSIM_WEB_DIR}: make web builds it (make package does both)")
endif()
