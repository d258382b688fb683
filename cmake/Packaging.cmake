# Install rules and the Debian package and tarball (cpack -G DEB, cpack -G TGZ).
include(GNUInstallDirs)

configure_file(${PROJECT_SOURCE_DIR}/man/kavo.1.in ${PROJECT_BINARY_DIR}/man/kavo.1 @ONLY)
# Installed gzipped, as Debian keeps manual pages; -n leaves name and time out
# so that the same page gives the same bytes.
execute_process(COMMAND gzip -9 -n -c ${PROJECT_BINARY_DIR}/man/kavo.1
                OUTPUT_FILE ${PROJECT_BINARY_DIR}/man/kavo.1.gz COMMAND_ERROR_IS_FATAL ANY)

# The copyright file of the package (Debian's machine-readable format): the
# licence of LICENSE, each line indented, blank lines as " .".
file(READ ${PROJECT_SOURCE_DIR}/LICENSE _kavo_license)
string(REGEX REPLACE "\n+$" "" _kavo_license "${_kavo_license}")
string(REPLACE "\n" "\n " _kavo_license " ${_kavo_license}")
string(REPLACE "\n \n" "\n .\n" _kavo_license "${_kavo_license}")
string(REPLACE "\n \n" "\n .\n" _kavo_license "${_kavo_license}")
file(WRITE ${PROJECT_BINARY_DIR}/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: kavo
Comment: The libraries the program uses and the data it ships are listed in THIRD_PARTY.md.

Files: *
Copyright: 2026 the KAVO authors
License: BSD-3-Clause

Files: examples/*
Copyright: public archive data of the Protein Data Bank (wwPDB); see examples/PROVENANCE.md
License: CC0-1.0

Files: third_party/3dmol/*
Copyright: 2014 University of Pittsburgh and contributors (3Dmol.js); the authors named in its
 licence files for the code it incorporates and bundles
License: BSD-3-Clause and MIT and Zlib
 3Dmol.js 2.5.5 is built into the program for the --html page. Its licence and those of the
 code it incorporates and bundles are installed beside this file, in third_party/3dmol
 (LICENSE, LICENSE.bundled).

License: BSD-3-Clause
${_kavo_license}

License: CC0-1.0
 To the extent possible under law, the depositors and the wwPDB have waived all copyright and
 related or neighboring rights to the archive's data (https://www.wwpdb.org/about/usage-policies).
")

install(TARGETS kavo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_BINARY_DIR}/man/kavo.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES README.md LICENSE THIRD_PARTY.md CHANGELOG.md CITATION.cff
          ${PROJECT_BINARY_DIR}/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The documents the README links to, the JSON schema among them.
install(DIRECTORY docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)
# The viewer built into the program for --html pages, with its licences.
install(FILES third_party/3dmol/README.md third_party/3dmol/LICENSE
          third_party/3dmol/LICENSE.bundled
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/third_party/3dmol)
install(FILES examples/python/ubiquitin_ensemble.py
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples/python)
install(FILES
          examples/PROVENANCE.md examples/bicelle.params examples/phage.params
          examples/2MJB.model1.kavo-pdb examples/2MJB.tensor501.Nflip.kavo-dc
          examples/2MJB.tensor502.Nflip.kavo-dc examples/2OED.pdb
          examples/1P7E.mediumA.Nflip.kavo-dc
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

set(CPACK_PACKAGE_NAME kavo)
set(CPACK_PACKAGE_VENDOR "The KAVO authors")
set(CPACK_PACKAGE_CONTACT "KAVO maintainers <maintainers@users.noreply.c-seed-ffc2b453.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "prediction of the alignment tensor of a protein in a dilute liquid crystal")
set(CPACK_PACKAGE_DESCRIPTION
    "KAVO predicts the alignment tensor that a protein acquires in lipid bicelles or filamentous phage by steric obstruction, optionally weighted by the protein's charges in a charged medium, compares it with measured residual dipolar couplings and fits a tensor to the measurements by singular value decomposition.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_STRIP_FILES ON)

# Runtime libraries only: dpkg-shlibdeps reads them off the installed executable;
# LAPACK and Cairo, which the program opens when a run needs them, are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "liblapack3, libcairo2")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
# The Python module in the package needs an interpreter of the version it was built for.
# kavo-trajectory reads trajectories with MDAnalysis and plots with matplotlib.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "python3, python3-numpy, python3-mdanalysis, python3-matplotlib")
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)

set(CPACK_GENERATOR "DEB;TGZ")
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git" "/build[^/]*/" "/fuzz/build[^/]*/" "/fuzz/findings/")
include(CPack)

if(BUILD_TESTING)
  # Builds the .deb, unpacks it into a scratch root and runs the bundled example from there.
  add_test(NAME Package.DebInstallsAndRunsTheExample
           COMMAND bash ${PROJECT_SOURCE_DIR}/tests/package/deb_roundtrip.sh
                   ${PROJECT_BINARY_DIR} ${PROJECT_SOURCE_DIR} $<TARGET_FILE:kavo>
                   ${PROJECT_VERSION} $<IF:$<OR:$<BOOL:${KAVO_SANITIZE}>,$<BOOL:${KAVO_TSAN}>>,0,1>)
  set_tests_properties(Package.DebInstallsAndRunsTheExample PROPERTIES TIMEOUT 600
                       LABELS "package;slow")
  add_test(NAME Package.OneVersionEverywhere
           COMMAND bash ${PROJECT_SOURCE_DIR}/tests/package/version_check.sh
                   ${PROJECT_SOURCE_DIR} ${PROJECT_VERSION} $<TARGET_FILE:kavo>)
  # The set-up script: its package sets, without root or sudo, and apt's output.
  add_test(NAME Scripts.SetupInstallsWhatEachCommandNeeds
           COMMAND bash ${PROJECT_SOURCE_DIR}/tests/package/setup_test.sh ${PROJECT_SOURCE_DIR})
  # A first build has only what the program needs: no GoogleTest, no tests.
  add_test(NAME Scripts.ConfiguresWithoutGoogleTest
           COMMAND bash ${PROJECT_SOURCE_DIR}/tests/package/configure_without_gtest_test.sh
                   ${PROJECT_SOURCE_DIR} ${CMAKE_COMMAND})
  set_tests_properties(Package.OneVersionEverywhere Scripts.SetupInstallsWhatEachCommandNeeds
                       Scripts.ConfiguresWithoutGoogleTest PROPERTIES LABELS package)
endif()
