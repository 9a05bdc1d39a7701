# Install rules: the two libraries, their public headers (the HEADERS file
# sets, see cmake/OrvikPublicHeaders.cmake), the CMake package, the
# pkg-config files and the licence. The .wgsl sources are installed by
# src/orvik_gpu, orvik_wgsl_export (ORVIK_INSTALL_TOOLS) by tools/wgsl_export.
include(CMakePackageConfigHelpers)

set(ORVIK_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/orvik)
set(ORVIK_INSTALL_PKGCONFIGDIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# Installing a file set also puts its destination on the exported targets'
# include path, so no INCLUDES DESTINATION here: it would add the same
# directory a second time.
install(TARGETS orvik_kernel orvik_gpu EXPORT orvikTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        FILE_SET HEADERS DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT orvikTargets NAMESPACE orvik:: DESTINATION ${ORVIK_INSTALL_CMAKEDIR})
configure_package_config_file(cmake/orvikConfig.cmake.in ${PROJECT_BINARY_DIR}/orvikConfig.cmake
                              INSTALL_DESTINATION ${ORVIK_INSTALL_CMAKEDIR}
                              PATH_VARS ORVIK_INSTALL_SHADERDIR)
# Before 1.0 a minor release may break the API, so only the same minor
# version satisfies a request.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/orvikConfigVersion.cmake
                                 COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/orvikConfig.cmake ${PROJECT_BINARY_DIR}/orvikConfigVersion.cmake
        DESTINATION ${ORVIK_INSTALL_CMAKEDIR})

# pkg-config: one file per library, orvik-kernel.pc and orvik-gpu.pc, as the
# CMake package has orvik::kernel and orvik::gpu. A program that uses only the
# kernel then links only the kernel, and orvik-gpu pulls in orvik-kernel
# through Requires (its headers include the kernel's).
#
# The prefix is written when the files are installed, not when the project is
# configured: `cmake --install --prefix` may choose another prefix than the one
# configured, and the files must name the directories they really sit in.
# Directories given relative to the prefix are written as ${prefix}/...,
# absolute ones (a packager's -DCMAKE_INSTALL_LIBDIR=/usr/lib64) as they are.
function(orvik_pc_dir out dir)
  if(IS_ABSOLUTE "${dir}")
    set(${out} "${dir}" PARENT_SCOPE)
  else()
    set(${out} "\${prefix}/${dir}" PARENT_SCOPE)
  endif()
endfunction()
orvik_pc_dir(ORVIK_PC_LIBDIR "${CMAKE_INSTALL_LIBDIR}")
orvik_pc_dir(ORVIK_PC_INCLUDEDIR "${CMAKE_INSTALL_INCLUDEDIR}")
orvik_pc_dir(ORVIK_PC_SHADERDIR "${ORVIK_INSTALL_SHADERDIR}")
# Left as a placeholder in the first pass; the install step fills it in.
set(ORVIK_PC_PREFIX "@CMAKE_INSTALL_PREFIX@")
foreach(pc IN ITEMS orvik-kernel orvik-gpu)
  configure_file(cmake/${pc}.pc.in ${PROJECT_BINARY_DIR}/pkgconfig/${pc}.pc.in @ONLY)
  install(CODE "configure_file(\"${PROJECT_BINARY_DIR}/pkgconfig/${pc}.pc.in\"
                               \"${PROJECT_BINARY_DIR}/pkgconfig/${pc}.pc\" @ONLY)")
  install(FILES ${PROJECT_BINARY_DIR}/pkgconfig/${pc}.pc DESTINATION ${ORVIK_INSTALL_PKGCONFIGDIR})
endforeach()

# The MIT licence asks that its text travel with every copy. Not DOCDIR: when
# orvik is vendored, that names the consumer's directory, and its LICENSE.
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/orvik)
