# Run by cpack once it has made the Debian package (CPACK_POST_BUILD_SCRIPTS): the package's
# Installed-Size by dpkg-gencontrol's rule, from the package's own entries (deb-substvars(5):
# each regular file and symbolic link its size in KiB, rounded up; 1 KiB for anything else).
# CPack adds up the sizes that the file system gives the entries of the folder it packs, its
# folders among them: 4096 bytes each on ext4, a few tens on tmpfs (CMake 3.25 to 4.3). So the
# same files gave another Installed-Size, and another package, in a build folder on another file
# system. The package is unpacked, its control file given the size, and made again by dpkg-deb,
# which gives every entry root as owner and, where SOURCE_DATE_EPOCH is set (scripts/package.sh
# sets it), no time later than it, as CPack does.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
    get_filename_component(folder ${package} DIRECTORY)
    set(tree ${folder}/installed-size)
    file(REMOVE_RECURSE ${tree})
    execute_process(COMMAND dpkg-deb --raw-extract ${package} ${tree} COMMAND_ERROR_IS_FATAL ANY)
    set(kib 0)
    file(GLOB_RECURSE entries LIST_DIRECTORIES true RELATIVE ${tree} ${tree}/*)
    foreach(entry IN LISTS entries)
        set(path ${tree}/${entry})
        if(entry MATCHES "^DEBIAN(/|$)") # the control files, which are not installed
            continue()
        elseif(IS_SYMLINK ${path})
            file(READ_SYMLINK ${path} target)
            string(LENGTH "${target}" bytes)
        elseif(IS_DIRECTORY ${path})
            math(EXPR kib "${kib} + 1")
            continue()
        else()
            file(SIZE ${path} bytes)
        endif()
        math(EXPR kib "${kib} + (${bytes} + 1023) / 1024")
    endforeach()
    file(READ ${tree}/DEBIAN/control control)
    if(NOT control MATCHES "\nInstalled-Size: [0-9]+\n")
        message(FATAL_ERROR "${package}: its control file has no Installed-Size")
    endif()
    string(REGEX REPLACE "\nInstalled-Size: [0-9]+\n" "\nInstalled-Size: ${kib}\n" corrected
           "${control}")
    file(WRITE ${tree}/DEBIAN/control "${corrected}")
    execute_process(COMMAND dpkg-deb --root-owner-group --build ${tree} ${package}
                    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
    file(REMOVE_RECURSE ${tree})
endforeach()
