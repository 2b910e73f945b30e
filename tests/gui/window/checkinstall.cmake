# Installs the build into a fresh folder and checks that a desktop finds the program,
# its desktop entry, its icons, its AppStream description and its man pages there.
# cmake -DBUILD_DIR=... -DPREFIX=... -P checkinstall.cmake
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${status}")
endif()
set(icons "")
foreach(size 16 22 24 32 48 64 128 256 512)
    list(APPEND icons share/icons/hicolor/${size}x${size}/apps/tavelin.png)
endforeach()
foreach(path bin/tavelin bin/tavelin-cli share/applications/tavelin.desktop
             share/icons/hicolor/scalable/apps/tavelin.svg ${icons}
             share/metainfo/example.lumetra.tavelin.metainfo.xml
             share/man/man1/tavelin.1.gz share/man/man1/tavelin-cli.1.gz
             share/doc/tavelin/copyright)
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
