# Installation beyond the programs, and the Debian package: `make package` builds the release build
# and the web page, then cpack writes CLOTHSIM_PACKAGE_DIR/clothsim_VERSION_ARCH.deb. The version is
# the project's own, as clothsim --version prints it; the dependencies are dpkg-shlibdeps'.

set(CLOTHSIM_PACKAGE_PREFIX /usr CACHE STRING "Where the package installs; the manual pages name these paths")
set(CLOTHSIM_PACKAGE_DIR ${PROJECT_SOURCE_DIR}/build/package CACHE PATH "Where cpack writes the package")
set(CLOTHSIM_WEB_DIR ${PROJECT_SOURCE_DIR}/build/web CACHE PATH "Where `make web` puts the page")
set(CLOTHSIM_MAINTAINER "the clothsim authors <clothsim@example.org>" CACHE STRING
    "The package's maintainer, as Debian writes one: NAME <ADDRESS>")

# Installs a program as NAME (default: its own name), stripped when the install is asked to strip
# (cmake --install --strip, the package) as Debian strips: no symbols, no .comment or .note section.
function(clothsim_install_program target)
  set(name ${target})
  if(ARGC GREATER 1)
    set(name ${ARGV1})
  endif()
  install(PROGRAMS $<TARGET_FILE:${target}> DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME ${name})
  install(CODE "if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note --strip-unneeded
      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${name}\" COMMAND_ERROR_IS_FATAL ANY)
  endif()")
endfunction()

set(dist ${PROJECT_SOURCE_DIR}/dist)
set(data ${CMAKE_INSTALL_DATADIR})

# The studio in the desktop's menus, its icon, and clothsim's completion in bash.
install(FILES ${dist}/cloth_studio.desktop DESTINATION ${data}/applications)
install(FILES ${dist}/cloth_studio.svg DESTINATION ${data}/icons/hicolor/scalable/apps)
install(FILES ${dist}/clothsim.bash DESTINATION ${data}/bash-completion/completions RENAME clothsim)
install(FILES ${dist}/lintian-overrides DESTINATION ${data}/lintian/overrides RENAME clothsim)

# The web page as `make web` builds it, and the lessons, where there are any. The package insists
# on the page (cmake/package_check.cmake); a plain `cmake --install` goes without.
install(DIRECTORY ${CLOTHSIM_WEB_DIR}/ DESTINATION ${data}/clothsim/web OPTIONAL
        FILES_MATCHING PATTERN "*.html" PATTERN "*.js" PATTERN "*.css" PATTERN "app.wasm")
install(DIRECTORY ${PROJECT_SOURCE_DIR}/lessons/ DESTINATION ${data}/clothsim/lessons OPTIONAL)

# The documents: the copyright in Debian's machine-readable form, the changelog, the README and
# its pages under docs/, compressed as Debian has them.
set(docs ${PROJECT_BINARY_DIR}/doc)
# The changelog's date is the last commit's, so that two builds of one commit give the same
# package; SOURCE_DATE_EPOCH, when set, wins, and a tree outside git takes the time of the build.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(COMMAND git log -1 --format=%ct WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                  OUTPUT_VARIABLE commit_time OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE git_status)
  if(git_status EQUAL 0 AND commit_time MATCHES "^[0-9]+$")
    set(ENV{SOURCE_DATE_EPOCH} ${commit_time})
  endif()
endif()
string(TIMESTAMP CLOTHSIM_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${dist}/changelog.in ${docs}/changelog @ONLY)
add_custom_command(OUTPUT ${docs}/changelog.gz
  COMMAND gzip -9nkf ${docs}/changelog
  DEPENDS ${docs}/changelog)
add_custom_command(OUTPUT ${docs}/README.md.gz
  COMMAND gzip -9nc ${PROJECT_SOURCE_DIR}/README.md > ${docs}/README.md.gz
  DEPENDS ${PROJECT_SOURCE_DIR}/README.md)
file(GLOB pages CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/*.md)
set(pages_gz)
foreach(page ${pages})
  get_filename_component(name ${page} NAME)
  add_custom_command(OUTPUT ${docs}/docs/${name}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${docs}/docs
    COMMAND gzip -9nc ${page} > ${docs}/docs/${name}.gz
    DEPENDS ${page})
  list(APPEND pages_gz ${docs}/docs/${name}.gz)
endforeach()
add_custom_target(documents ALL DEPENDS ${docs}/changelog.gz ${docs}/README.md.gz ${pages_gz})
install(FILES ${dist}/copyright ${docs}/changelog.gz ${docs}/README.md.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${pages_gz} DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)
# The pictures the pages show, where their links look for them.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/images/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs/images)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME clothsim)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the clothsim authors")
set(CPACK_PACKAGE_CONTACT ${CLOTHSIM_MAINTAINER})
set(CPACK_PACKAGE_DIRECTORY ${CLOTHSIM_PACKAGE_DIR})
set(CPACK_PACKAGING_INSTALL_PREFIX ${CLOTHSIM_PACKAGE_PREFIX})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "mass-spring cloth simulations for learning and teaching")
set(CPACK_PACKAGE_DESCRIPTION
    "Seven small interactive cloth simulations, installed as clothsim-falling_cloth,
clothsim-tablecloth, clothsim-flag and their variants: each cloth is a grid
of point masses joined by damped springs, advanced by an explicit time step
at every key press, to learn how cloth behaves under explicit integration and
when it does not.

The headless driver clothsim runs the same scenes for scripts, state dumps,
energies, stability analysis and pictures. The studio cloth_studio shows
every scene in one window, with play, the mouse, an energy graph and a lab
where every number of a scene can be changed. The studio also comes as a web
page, to be served from /usr/share/clothsim/web.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${CLOTHSIM_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "bash-completion, python3")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# What cpack checks before it writes the package.
set(CPACK_CLOTHSIM_WEB_DIR ${CLOTHSIM_WEB_DIR})
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/package_check.cmake)
include(CPack)
