# kiv_install_stripped(<target> <folder in the image>)
# Installs a module, program or library into the image tree without its debug information, as a
# receiver's image carries it. The debug information is split off after each link into
# build/debug/<folder in the image>/<file name>, and the file keeps a link to it
# (.gnu_debuglink). With `set debug-file-directory build/debug` (and `set sysroot build/image`
# for a core file of the box), gdb finds it for the file at its place on the receiver.
# Cross builds split with their own toolchain's objcopy (CMAKE_OBJCOPY).
set(KIV_DEBUG_DIR ${CMAKE_BINARY_DIR}/debug)

function(kiv_install_stripped target folder)
    if(NOT CMAKE_OBJCOPY)
        message(FATAL_ERROR "no objcopy found: the image's files cannot be stripped")
    endif()
    set(debug_file ${KIV_DEBUG_DIR}/${folder}/$<TARGET_FILE_NAME:${target}>)
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${CMAKE_COMMAND} -E make_directory ${KIV_DEBUG_DIR}/${folder}
        COMMAND ${CMAKE_OBJCOPY} --only-keep-debug $<TARGET_FILE:${target}> ${debug_file}
        COMMAND ${CMAKE_OBJCOPY} --strip-unneeded --remove-section=.comment
                --add-gnu-debuglink=${debug_file} $<TARGET_FILE:${target}>
        VERBATIM)
    install(TARGETS ${target} RUNTIME DESTINATION ${folder} LIBRARY DESTINATION ${folder})
endfunction()
