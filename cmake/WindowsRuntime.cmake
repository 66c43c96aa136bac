# What velmora.exe needs beside it on Windows, where the system holds no Qt:
# Qt's libraries, the plugins Qt loads (the platforms, the style of the
# system's look, the image formats the pictures are saved in), the licence
# notices that go with them, and the compiler's runtime libraries. They are
# copied beside the programs in the build folder, so that the program and its
# tests run there, and installed beside the program (the zip's contents).
# Included from ui/ once the program's target exists.

set(velmora_qt_libraries Qt6::Core Qt6::Gui Qt6::Widgets)
# The plugins, by the folder Qt looks for them in.
set(velmora_qt_plugins_platforms Qt6::QWindowsIntegrationPlugin Qt6::QOffscreenIntegrationPlugin)
set(velmora_qt_plugins_styles Qt6::QWindowsVistaStylePlugin)
set(velmora_qt_plugins_imageformats Qt6::QJpegPlugin Qt6::QGifPlugin Qt6::QICOPlugin)

# MinGW's runtime, where the compiler keeps it: the C++ library, GCC's own and
# the threads' (a name the compiler does not know comes back bare: linked in).
set(velmora_compiler_runtime)
if(MINGW)
    foreach(library libstdc++-6.dll libgcc_s_seh-1.dll libgcc_s_dw2-1.dll libwinpthread-1.dll)
        execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${library}
                        OUTPUT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE)
        if(IS_ABSOLUTE "${found}" AND EXISTS "${found}")
            get_filename_component(found "${found}" REALPATH)
            list(APPEND velmora_compiler_runtime "${found}")
        endif()
    endforeach()
endif()

set(beside $<TARGET_FILE_DIR:velmora>)
set(copies)
foreach(library ${velmora_qt_libraries})
    install(FILES $<TARGET_FILE:${library}> DESTINATION .)
    list(APPEND copies COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:${library}>
         ${beside})
endforeach()
foreach(folder platforms styles imageformats)
    list(APPEND copies COMMAND ${CMAKE_COMMAND} -E make_directory ${beside}/${folder})
    foreach(plugin ${velmora_qt_plugins_${folder}})
        install(FILES $<TARGET_FILE:${plugin}> DESTINATION ${folder})
        list(APPEND copies COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:${plugin}>
             ${beside}/${folder})
    endforeach()
endforeach()
foreach(library ${velmora_compiler_runtime})
    install(FILES ${library} DESTINATION .)
    list(APPEND copies COMMAND ${CMAKE_COMMAND} -E copy_if_different ${library} ${beside})
    # Debian ships them with their debugging symbols (libstdc++ is 24 MB so).
    if(CMAKE_STRIP)
        get_filename_component(name ${library} NAME)
        install(CODE "execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded
                                              \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${name}\")")
    endif()
endforeach()
add_custom_command(TARGET velmora POST_BUILD ${copies} VERBATIM)

# What a user reads first, and the licences: ours, and Qt's (the LGPL, which
# builds on the GPL) with where its source comes from.
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION . RENAME README.txt)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)
install(FILES ${PROJECT_SOURCE_DIR}/resources/windows/Qt-NOTICE.txt DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/resources/windows/LGPL-3.txt
              ${PROJECT_SOURCE_DIR}/resources/windows/GPL-3.txt
        DESTINATION licences)
