; The Windows setup program: installs the programs and the help file into one
; folder, adds Start-menu shortcuts and an uninstaller that Add/Remove Programs
; lists. The build (CMakeLists.txt here) passes what to install:
;   SELKIN_VERSION          1.07 (numbers only, for the file's version resource)
;   SELKIN_DISPLAY_VERSION  1.07, or 1.07+standin for a build of stand-in images
;   SELKIN_OUTFILE          the setup program to write
;   SELKIN_FLASH_EXE        selkin-flash.exe
;   SELKIN_HELP_FILE        Selkin_e.chm
;   SELKIN_WINDOW_EXE       selkin-update.exe, when the build has the window
;   SELKIN_STANDIN          defined for a build of stand-in images
; Silent: setup.exe /S /D=C:\Some Folder (the folder last, unquoted);
; uninstall.exe /S.

Unicode true
; The programs are 64-bit, and so is the setup program: it then sees the 64-bit
; Program Files folder and registry, as they do.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include "MUI2.nsh"

!define PRODUCT "Selkin Update"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\SelkinUpdate"
!define MENU_FOLDER "$SMPROGRAMS\${PRODUCT}"

!ifdef SELKIN_STANDIN
  Name "${PRODUCT} ${SELKIN_VERSION} (stand-in images)"
  !define MUI_WELCOMEPAGE_TEXT "This copy of ${PRODUCT} carries stand-in data, not the Selkin's firmware: an update with it does not make a working radio. Use it to try the program, for example with its simulated radio.$\r$\n$\r$\nClick Next to continue."
!else
  Name "${PRODUCT} ${SELKIN_VERSION}"
!endif
OutFile "${SELKIN_OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
; A later version goes where the earlier one is.
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"

VIProductVersion "${SELKIN_VERSION}.0.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "ProductVersion" "${SELKIN_DISPLAY_VERSION}"
VIAddVersionKey "FileVersion" "${SELKIN_DISPLAY_VERSION}"
VIAddVersionKey "FileDescription" "${PRODUCT} setup"
VIAddVersionKey "CompanyName" "Orvane"
VIAddVersionKey "LegalCopyright" "Orvane"

!define MUI_ABORTWARNING
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Section "Install"
  ; Shortcuts for every user of the machine, as the programs are.
  SetShellVarContext all
  SetOutPath "$INSTDIR"
  File "${SELKIN_FLASH_EXE}"
  File "${SELKIN_HELP_FILE}"
!ifdef SELKIN_WINDOW_EXE
  File "${SELKIN_WINDOW_EXE}"
!endif
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateDirectory "${MENU_FOLDER}"
!ifdef SELKIN_WINDOW_EXE
  CreateShortcut "${MENU_FOLDER}\${PRODUCT}.lnk" "$INSTDIR\selkin-update.exe"
!endif
  CreateShortcut "${MENU_FOLDER}\${PRODUCT} Help.lnk" "$INSTDIR\Selkin_e.chm"
  ; selkin-flash.exe is a console program: open a prompt in its folder that
  ; shows its usage and stays open. The prompt starts in the output folder.
  CreateShortcut "${MENU_FOLDER}\${PRODUCT} Command Prompt.lnk" "$SYSDIR\cmd.exe" \
    "/k selkin-flash.exe --help" "$SYSDIR\cmd.exe" 0
  CreateShortcut "${MENU_FOLDER}\Uninstall ${PRODUCT}.lnk" "$INSTDIR\uninstall.exe"

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "$(^Name)"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${SELKIN_DISPLAY_VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Orvane"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
!ifdef SELKIN_WINDOW_EXE
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\selkin-update.exe"
!else
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\uninstall.exe"
!endif
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  SetShellVarContext all
  DeleteRegKey HKLM "${UNINSTALL_KEY}"

  Delete "${MENU_FOLDER}\${PRODUCT}.lnk"
  Delete "${MENU_FOLDER}\${PRODUCT} Help.lnk"
  Delete "${MENU_FOLDER}\${PRODUCT} Command Prompt.lnk"
  Delete "${MENU_FOLDER}\Uninstall ${PRODUCT}.lnk"
  RMDir "${MENU_FOLDER}"

  ; Only what the setup program put there: the folder may be one the user
  ; chose and shares with other files, so it goes only when it is empty. It
  ; goes last, so that a caller who waits for it waits for the whole removal.
  Delete "$INSTDIR\selkin-update.exe"
  Delete "$INSTDIR\selkin-flash.exe"
  Delete "$INSTDIR\Selkin_e.chm"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
SectionEnd
