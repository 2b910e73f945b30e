# Every folder of code names its files in a sources.cmake of its own; the CMakeLists.txt
# that reads the folder decides which target gets which list. A new class adds its .cpp
# to the list of its folder (one file per line, in alphabetical order); a new folder
# adds a sources.cmake and its name where its parent reads folders.

# tavelin_sources(VAR FILE...): appends the FILEs, named relative to the folder of the
# sources.cmake that calls it, to VAR.
macro(tavelin_sources var)
    foreach(_tavelin_file IN ITEMS ${ARGN})
        list(APPEND ${var} "${CMAKE_CURRENT_LIST_DIR}/${_tavelin_file}")
        set_property(GLOBAL APPEND PROPERTY TAVELIN_LISTED_SOURCES "${CMAKE_CURRENT_LIST_DIR}/${_tavelin_file}")
    endforeach()
endmacro()

# tavelin_folder(DIR...): reads DIR/sources.cmake for each DIR (relative to the current
# source folder). A folder that does not exist yet is skipped; one that exists without
# a list stops the configuration.
macro(tavelin_folder)
    foreach(_tavelin_dir IN ITEMS ${ARGN})
        set(_tavelin_path "${CMAKE_CURRENT_SOURCE_DIR}/${_tavelin_dir}")
        if(EXISTS "${_tavelin_path}/sources.cmake")
            include("${_tavelin_path}/sources.cmake")
            set_property(GLOBAL APPEND PROPERTY TAVELIN_LISTED_FOLDERS "${_tavelin_path}")
        elseif(IS_DIRECTORY "${_tavelin_path}")
            message(FATAL_ERROR "${_tavelin_dir}/ has no sources.cmake that lists its files")
        endif()
    endforeach()
endmacro()

# Stops the configuration when a .cpp file of a folder read above is in no list: a
# forgotten file would otherwise be left out of the build, or a test out of the suite,
# without a word.
function(tavelin_check_listed)
    get_property(folders GLOBAL PROPERTY TAVELIN_LISTED_FOLDERS)
    get_property(listed GLOBAL PROPERTY TAVELIN_LISTED_SOURCES)
    set(missing)
    foreach(folder IN LISTS folders)
        file(GLOB present "${folder}/*.cpp")
        foreach(file IN LISTS present)
            if(NOT file IN_LIST listed)
                list(APPEND missing "${file}")
            endif()
        endforeach()
    endforeach()
    if(missing)
        list(JOIN missing "\n  " text)
        message(FATAL_ERROR "files in no sources.cmake list:\n  ${text}")
    endif()
endfunction()
