; Korvalin's Windows installer: a per-user install that needs no
; administrator. It installs the program, the launcher that gives it its
; per-user folder, korvalin-check, the browsers' native messaging host with
; its manifests and their registry keys, and the browser extension's files;
; an optional entry starts Korvalin at sign-in. The uninstaller takes all of
; that away, each file by its name, and leaves the user's two files in
; %APPDATA%\Korvalin and whatever else a person keeps in the install folder.
;
; The build gives every input as a define (installer/CMakeLists.txt):
;   VERSION, VERSION4, OUTFILE, ICON, PROGRAMS_DIR, FILE_LISTS,
;   FIREFOX_MANIFEST, CHROMIUM_MANIFEST, SAMPLES_DIR, EXTENSION_XPI,
;   EXTENSION_CHROMIUM_DIR
; FILE_LISTS names the programs and the extension's files (FOR_EACH_PROGRAM,
; FOR_EACH_CHROMIUM_EXTENSION_FILE).
;
; Silent use: setup.exe /S [/AUTOSTART=1] [/D=FOLDER];
; uninstall.exe /S _?=FOLDER (what QuietUninstallString holds). Either ends
; with exit code 2, changing nothing, while a program of ours runs.

Unicode true
; A 64-bit installer for 64-bit programs; it also runs where Windows has no
; 32-bit parts.
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma

!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh
!include Sections.nsh
!include "${FILE_LISTS}"

!define PRODUCT "Korvalin"
!define HOST_NAME "korvalin.browser_host"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
; Where each browser looks for a native messaging host of the user: the key's
; default value is the host manifest's full path. Chrome, Chromium and Edge
; share one manifest; Firefox's names the extension by its id instead.
!define FIREFOX_HOST_KEY "Software\Mozilla\NativeMessagingHosts\${HOST_NAME}"
!define CHROME_HOST_KEY "Software\Google\Chrome\NativeMessagingHosts\${HOST_NAME}"
!define CHROMIUM_HOST_KEY "Software\Chromium\NativeMessagingHosts\${HOST_NAME}"
!define EDGE_HOST_KEY "Software\Microsoft\Edge\NativeMessagingHosts\${HOST_NAME}"
; The switch with which the uninstaller's copy only removes the uninstaller.
!define REMOVE_UNINSTALLER "/REMOVE_UNINSTALLER"
!define FIREFOX_MANIFEST_NAME "${HOST_NAME}.firefox.json"
!define CHROMIUM_MANIFEST_NAME "${HOST_NAME}.chromium.json"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
; Programs of one user live in their local, not roaming, profile.
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION4}"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "${PRODUCT} ${VERSION} setup"
VIAddVersionKey "LegalCopyright" ""

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_COMPONENTSPAGE_NODESC
!define MUI_FINISHPAGE_RUN "$INSTDIR\korvalin-launch.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Start ${PRODUCT} now"

!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; Windows keeps the file of a running program: with Korvalin, its launcher
; or a browser's host still running, an install would be half replaced and an
; uninstall half done, with no entry left to finish it. So neither starts
; while one runs: the person closes them and retries, or gives up, and
; nothing has changed (a silent run gives up at once, with exit code 2).
!macro ADD_IF_RUNNING name
  Push "$INSTDIR\${name}"
  Call ${IN_USE_PREFIX}IsRunning
  Pop $R1
  IntOp $R0 $R0 | $R1
!macroend

!macro IN_USE_CHECKS un
  !define IN_USE_PREFIX "${un}"
  ; Pushes 1 when the program file on the stack is there and cannot be
  ; opened for writing, which a running program's file cannot; else 0.
  Function ${un}IsRunning
    Exch $0
    Push $1
    StrCpy $1 0
    ${If} ${FileExists} $0
      ClearErrors
      FileOpen $0 $0 a
      ${If} ${Errors}
        StrCpy $1 1
      ${Else}
        FileClose $0
      ${EndIf}
    ${EndIf}
    StrCpy $0 $1
    Pop $1
    Exch $0
  FunctionEnd

  Function ${un}WaitUntilNothingRuns
    retry:
    StrCpy $R0 0
    !insertmacro FOR_EACH_PROGRAM ADD_IF_RUNNING
    ${If} $R0 == 1
      MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
        "${PRODUCT}, korvalin-check, or a browser with its extension, is running.$\r$\n$\r$\nClose them, then press Retry." \
        /SD IDCANCEL IDRETRY retry
      SetErrorLevel 2
      Quit
    ${EndIf}
  FunctionEnd
  !undef IN_USE_PREFIX
!macroend
!insertmacro IN_USE_CHECKS ""
!insertmacro IN_USE_CHECKS "un."

!macro INSTALL_PROGRAM name
  File "/oname=${name}" "${PROGRAMS_DIR}\${name}"
!macroend
!macro DELETE_PROGRAM name
  Delete "$INSTDIR\${name}"
!macroend
!macro INSTALL_CHROMIUM_EXTENSION_FILE name
  File "${EXTENSION_CHROMIUM_DIR}\${name}"
!macroend
!macro DELETE_CHROMIUM_EXTENSION_FILE name
  Delete "$INSTDIR\extension\chromium\${name}"
!macroend

Section "${PRODUCT}" SecProgram
  SectionIn RO
  Call WaitUntilNothingRuns
  SetOutPath "$INSTDIR"
  !insertmacro FOR_EACH_PROGRAM INSTALL_PROGRAM
  SetOutPath "$INSTDIR\samples"
  File "${SAMPLES_DIR}\Korvalin.txt"
  File "${SAMPLES_DIR}\browsers.txt"

  ; The Start-menu entry starts the launcher; the shortcut's icon is the
  ; program's own.
  SetOutPath "$INSTDIR"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\korvalin-launch.exe" "" \
                 "$INSTDIR\korvalin.exe" 0 SW_SHOWNORMAL "" \
                 "Shows whether the page in your browser comes from your region's networks"
  ; korvalin-check reads the two files of its current folder, as Korvalin
  ; does, and writes to a console: its entry opens one in the user's folder
  ; (made here when Korvalin has not yet made it), which stays open for
  ; reading the report and for running korvalin-check again with an option.
  SetOutPath "$APPDATA\${PRODUCT}"
  CreateShortcut "$SMPROGRAMS\${PRODUCT} check.lnk" "$SYSDIR\cmd.exe" \
                 '/k set "PATH=$INSTDIR;%PATH%" & korvalin-check' "$SYSDIR\cmd.exe" 0 \
                 SW_SHOWNORMAL "" "Checks Korvalin's two files and asks the browsers once, step by step"
  SetOutPath "$INSTDIR"

  WriteUninstaller "$INSTDIR\uninstall.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\korvalin.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  ; Started without _?=, the uninstaller hands over to a copy of itself and
  ; ends at once with 0, so a software manager would never learn that it gave
  ; up; with it, it runs itself and ends with its own code.
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S _?=$INSTDIR'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Browser extension and its native host" SecBrowsers
  SectionIn RO
  SetOutPath "$INSTDIR"
  ; The manifests name the host by a path relative to themselves, which
  ; Windows browsers allow, so the install folder may be anywhere.
  File "/oname=${FIREFOX_MANIFEST_NAME}" "${FIREFOX_MANIFEST}"
  File "/oname=${CHROMIUM_MANIFEST_NAME}" "${CHROMIUM_MANIFEST}"
  WriteRegStr HKCU "${FIREFOX_HOST_KEY}" "" "$INSTDIR\${FIREFOX_MANIFEST_NAME}"
  WriteRegStr HKCU "${CHROME_HOST_KEY}" "" "$INSTDIR\${CHROMIUM_MANIFEST_NAME}"
  WriteRegStr HKCU "${CHROMIUM_HOST_KEY}" "" "$INSTDIR\${CHROMIUM_MANIFEST_NAME}"
  WriteRegStr HKCU "${EDGE_HOST_KEY}" "" "$INSTDIR\${CHROMIUM_MANIFEST_NAME}"

  ; The extension as a person adds it: the .xpi for Firefox, the folder for
  ; "Load unpacked" in Chrome and Edge.
  SetOutPath "$INSTDIR\extension"
  File "${EXTENSION_XPI}"
  SetOutPath "$INSTDIR\extension\chromium"
  !insertmacro FOR_EACH_CHROMIUM_EXTENSION_FILE INSTALL_CHROMIUM_EXTENSION_FILE
SectionEnd

; Off unless chosen: on the components page, or with /AUTOSTART=1.
Section /o "Start ${PRODUCT} at sign-in" SecAutostart
  WriteRegStr HKCU "${RUN_KEY}" "${PRODUCT}" '"$INSTDIR\korvalin-launch.exe"'
SectionEnd

; Installing again without the sign-in entry takes an earlier one away.
Section "-forget the sign-in entry unless chosen"
  ${IfNot} ${SectionIsSelected} ${SecAutostart}
    DeleteRegValue HKCU "${RUN_KEY}" "${PRODUCT}"
  ${EndIf}
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Function .onInit
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/AUTOSTART=" $R1
  ${IfNot} ${Errors}
    ${If} $R1 == "1"
      !insertmacro SelectSection ${SecAutostart}
    ${Else}
      !insertmacro UnselectSection ${SecAutostart}
    ${EndIf}
  ${EndIf}
FunctionEnd

; Run with _?= (the quiet uninstall), the uninstaller is the very program in
; the install folder, whose file cannot be deleted while it runs. So a copy
; of it in the temporary folder waits for it to end and then deletes it, and
; the install folder when that is empty; the copy stays there, as the copy
; does that an uninstaller started without _?= runs from. Run from that copy
; (the entry in Settings), the uninstaller deletes the file at once.
Function un.RemoveSelf
  Delete "$INSTDIR\uninstall.exe"
  ${If} ${FileExists} "$INSTDIR\uninstall.exe"
    GetTempFileName $0
    Delete $0
    CreateDirectory $0
    CopyFiles /SILENT "$EXEPATH" "$0\uninstall.exe"
    Exec '"$0\uninstall.exe" /S ${REMOVE_UNINSTALLER} _?=$INSTDIR'
  ${EndIf}
FunctionEnd

; The copy's whole work: at most 30 s for the uninstaller to end.
Function un.onInit
  ${un.GetParameters} $R0
  ClearErrors
  ${un.GetOptions} $R0 "${REMOVE_UNINSTALLER}" $R1
  ${IfNot} ${Errors}
    StrCpy $R2 0
    ${Do}
      Delete "$INSTDIR\uninstall.exe"
      ${IfNot} ${FileExists} "$INSTDIR\uninstall.exe"
        ${ExitDo}
      ${EndIf}
      Sleep 100
      IntOp $R2 $R2 + 1
    ${LoopUntil} $R2 >= 300
    RMDir "$INSTDIR"
    Quit
  ${EndIf}
FunctionEnd

Section "Uninstall"
  Call un.WaitUntilNothingRuns
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  Delete "$SMPROGRAMS\${PRODUCT} check.lnk"
  DeleteRegValue HKCU "${RUN_KEY}" "${PRODUCT}"
  DeleteRegKey HKCU "${FIREFOX_HOST_KEY}"
  DeleteRegKey HKCU "${CHROME_HOST_KEY}"
  DeleteRegKey HKCU "${CHROMIUM_HOST_KEY}"
  DeleteRegKey HKCU "${EDGE_HOST_KEY}"

  ; Only what the installer put there, each file by its name, and a folder
  ; only once it is empty: the install folder may be one the person chose,
  ; holding files (an "extension" folder too) that were there before. The
  ; user's own two files live in %APPDATA%\Korvalin, which stays unless the
  ; installer's entry made it and nothing was ever put in.
  !insertmacro FOR_EACH_PROGRAM DELETE_PROGRAM
  Delete "$INSTDIR\${FIREFOX_MANIFEST_NAME}"
  Delete "$INSTDIR\${CHROMIUM_MANIFEST_NAME}"
  Delete "$INSTDIR\samples\Korvalin.txt"
  Delete "$INSTDIR\samples\browsers.txt"
  RMDir "$INSTDIR\samples"
  !insertmacro FOR_EACH_CHROMIUM_EXTENSION_FILE DELETE_CHROMIUM_EXTENSION_FILE
  RMDir "$INSTDIR\extension\chromium"
  Delete "$INSTDIR\extension\korvalin-page-watch.xpi"
  RMDir "$INSTDIR\extension"
  RMDir "$APPDATA\${PRODUCT}"
  Call un.RemoveSelf
  RMDir "$INSTDIR"

  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
