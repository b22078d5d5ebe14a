# kiv_add_module(<module name> DEST <folder in the image> SOURCES <files...> [TARGET <name>]
#                [LIBS <libraries...>])
# One plug-in module: a Python extension whose only export is PyInit_<module name>, installed
# stripped. A module links only what it uses: kiv_pyhost_http (web requests, and with them
# libcurl) only when it speaks to the web.
function(kiv_add_module name)
    cmake_parse_arguments(A "" "DEST;TARGET" "SOURCES;LIBS" ${ARGN})
    if(NOT A_TARGET)
        set(A_TARGET mod_${name})
    endif()
    pybind11_add_module(${A_TARGET} MODULE ${A_SOURCES})
    target_compile_definitions(${A_TARGET} PRIVATE KIV_MODULE_NAME=${name})
    target_link_libraries(${A_TARGET} PRIVATE kiv_pyhost kiv_core ${A_LIBS})
    set_target_properties(${A_TARGET} PROPERTIES OUTPUT_NAME ${name} PREFIX "" SUFFIX ".so"
                          LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/modules/${A_TARGET})
    kiv_install_stripped(${A_TARGET} ${A_DEST})
endfunction()
