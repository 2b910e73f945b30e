# Installs the build into a fresh folder and checks that a desktop finds the program,
# its desktop entry and its icon there.
# cmake -DBUILD_DIR=... -DPREFIX=... -P checkinstall.cmake
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${status}")
endif()
foreach(path bin/tavelin bin/tavelin-cli share/applications/tavelin.desktop
             share/icons/hicolor/scalable/apps/tavelin.svg)
    if(NOT EXISTS "${PREFIX}/${path}")
        message(FATAL_ERROR "not installed: ${path}")
    endif()
endforeach()
file(READ "${PREFIX}/share/applications/tavelin.desktop" entry)
foreach(line "[Desktop Entry]" "Type=Application" "Exec=tavelin %F" "Icon=tavelin")
    string(FIND "${entry}" "${line}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "the desktop entry lacks \"${line}\"")
    endif()
endforeach()
file(REMOVE_RECURSE "${PREFIX}")
