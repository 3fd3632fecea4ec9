; Korvalin's Windows installer: for the signed-in user alone, needing no
; administrator, or, chosen on its first page or with /ALLUSERS, for every
; user of the machine. It installs the program, the launcher that gives it
; its per-user folder, korvalin-check, the browsers' native messaging host
; with its manifests and their registry keys, and the browser extension's
; files; an optional entry starts Korvalin at sign-in. An install for all
; users writes its keys and entries for all users and copies the machine's
; region and browser list, when given, into %ProgramData%\Korvalin. The
; uninstaller takes away what its own kind of install wrote, each file by
; its name, and leaves the users' own files (%APPDATA%\Korvalin), whatever
; else a person keeps in the install folder, and another install's keys.
;
; The build gives every input as a define (installer/CMakeLists.txt):
;   VERSION, VERSION4, OUTFILE, ICON, PROGRAMS_DIR, FILE_LISTS,
;   FIREFOX_MANIFEST, CHROMIUM_MANIFEST, SAMPLES_DIR, EXTENSION_XPI,
;   EXTENSION_CHROMIUM_DIR
; FILE_LISTS names the programs and the extension's files (FOR_EACH_PROGRAM,
; FOR_EACH_CHROMIUM_EXTENSION_FILE).
;
; Silent use: setup.exe /S [/AUTOSTART=1] [/D=FOLDER], or for all users
; setup.exe /S /ALLUSERS [/REGION=FILE] [/BROWSERS=FILE] [/AUTOSTART=1]
; [/D=FOLDER]; korvalin-uninstall.exe /S _?=FOLDER (what
; QuietUninstallString holds). Either ends with exit code 2, changing
; nothing, while a program of ours runs; the installer with 3 for a
; command line it cannot follow (a folder of the other kind of install
; too), and 4 when an older install of the same kind in another folder
; cannot be removed first.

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
; A name of its own: an install folder may be shared with other programs,
; whose "uninstall.exe" it must not replace. Older versions wrote that name.
!define UNINSTALLER "korvalin-uninstall.exe"
!define OLD_UNINSTALLER "uninstall.exe"
; Exit codes besides NSIS's own (0 done, 1 cancelled) and the 2 of a
; program still running.
!define EXIT_BAD_COMMAND_LINE 3
!define EXIT_OLDER_INSTALL_STAYS 4
!define FIREFOX_MANIFEST_NAME "${HOST_NAME}.firefox.json"
!define CHROMIUM_MANIFEST_NAME "${HOST_NAME}.chromium.json"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
; Programs of one user live in their local, not roaming, profile; .onInit
; chooses the folder of an earlier install of the same kind, and an install
; for all users goes into Program Files.
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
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

; 1 for an install for every user of the machine (/ALLUSERS, or the first
; page), with its region and browser list to copy for them.
Var AllUsers
Var MachineRegion
Var MachineBrowsers
; The controls of the first page.
Var ForMeButton
Var ForAllButton
Var RegionField
Var BrowsersField

Page custom InstallKindPage InstallKindPageLeave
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

; Every registry line below goes to SHCTX: HKEY_CURRENT_USER for an install
; of one user, HKEY_LOCAL_MACHINE for all users (SetShellVarContext, which
; also picks the Start menu: the user's or every user's).
!macro USE_INSTALL_KIND all_users
  ${If} ${all_users} == 1
    SetShellVarContext all
  ${Else}
    SetShellVarContext current
  ${EndIf}
!macroend

; The folder an earlier install of the kind in force registered, or "".
!macro REGISTERED_FOLDER out
  ReadRegStr ${out} SHCTX "${UNINSTALL_KEY}" "InstallLocation"
!macroend

; An older install of this kind in another folder is uninstalled first, by
; its own registered silent uninstall, so that one user (or the machine)
; has one install, whose keys and entry in Settings are its own: two would
; share them, and removing either would leave the other unregistered.
Function ReplaceOlderInstall
  !insertmacro REGISTERED_FOLDER $0
  ${If} $0 == ""
  ${OrIf} $0 == $INSTDIR
    Return
  ${EndIf}
  ReadRegStr $1 SHCTX "${UNINSTALL_KEY}" "QuietUninstallString"
  ${If} $1 != ""
  ${AndIf} ${FileExists} "$0\*.*"
    DetailPrint "Removing the earlier install in $0"
    ClearErrors
    ExecWait $1 $2
    ${If} ${Errors}
      StrCpy $2 "not started"
    ${EndIf}
    !insertmacro REGISTERED_FOLDER $3
    ${If} $3 == $0
      MessageBox MB_OK|MB_ICONSTOP \
        "${PRODUCT} is installed in $0 too, and its uninstaller did not finish (exit code $2).$\r$\n$\r$\nClose ${PRODUCT} and the browsers with its extension, or uninstall it from Settings, then install again." \
        /SD IDOK
      SetErrorLevel ${EXIT_OLDER_INSTALL_STAYS}
      Quit
    ${EndIf}
  ${EndIf}
FunctionEnd

; Chrome and Edge (and Chromium and Firefox) read a user's key before the
; machine's: a key of the installing user's that leads to a per-user copy
; would hide this install from them. It is removed, and the details say so.
!macro FORGET_USERS_HOST_KEY key
  ReadRegStr $0 HKCU "${key}" ""
  ${If} $0 != ""
    DeleteRegKey HKCU "${key}"
    DetailPrint "Removed HKEY_CURRENT_USER\${key}: it led to $0, which the browsers would have used instead of this install"
    StrCpy $R5 1
  ${EndIf}
!macroend

Function ForgetUsersHostKeys
  StrCpy $R5 0
  !insertmacro FORGET_USERS_HOST_KEY "${FIREFOX_HOST_KEY}"
  !insertmacro FORGET_USERS_HOST_KEY "${CHROME_HOST_KEY}"
  !insertmacro FORGET_USERS_HOST_KEY "${CHROMIUM_HOST_KEY}"
  !insertmacro FORGET_USERS_HOST_KEY "${EDGE_HOST_KEY}"
  ${If} $R5 == 1
    MessageBox MB_OK|MB_ICONINFORMATION \
      "Your own browser keys led to a per-user copy of ${PRODUCT}. They are removed, so that your browsers use this install for all users; that copy is otherwise left as it is." \
      /SD IDOK
  ${EndIf}
FunctionEnd

!macro INSTALL_MACHINE_FILE source name
  ${If} ${source} != ""
    ReadEnvStr $0 PROGRAMDATA
    CreateDirectory "$0\${PRODUCT}"
    ClearErrors
    CopyFiles /SILENT "${source}" "$0\${PRODUCT}\${name}"
    ${If} ${Errors}
      MessageBox MB_OK|MB_ICONSTOP "Cannot copy ${source} to $0\${PRODUCT}\${name}." /SD IDOK
      SetErrorLevel ${EXIT_BAD_COMMAND_LINE}
      Quit
    ${EndIf}
    DetailPrint "The machine's ${name}: $0\${PRODUCT}\${name}, from ${source}"
  ${EndIf}
!macroend

; One folder holds one kind of install: the uninstaller tells its kind by
; the machine's registration of its folder.
Function RefuseTheOtherKindsFolder
  ${If} $AllUsers == 1
    ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "InstallLocation"
  ${Else}
    ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${EndIf}
  ${If} $0 == $INSTDIR
    MessageBox MB_OK|MB_ICONSTOP \
      "$INSTDIR holds the other kind of ${PRODUCT} install (for all users, or for one user): choose another folder." \
      /SD IDOK
    SetErrorLevel ${EXIT_BAD_COMMAND_LINE}
    Quit
  ${EndIf}
FunctionEnd

Section "${PRODUCT}" SecProgram
  SectionIn RO
  Call RefuseTheOtherKindsFolder
  Call WaitUntilNothingRuns
  Call ReplaceOlderInstall
  ; An older version's uninstaller here, by the name it had then: it is
  ; ours only when the registration says so.
  ReadRegStr $0 SHCTX "${UNINSTALL_KEY}" "UninstallString"
  ${If} $0 == '"$INSTDIR\${OLD_UNINSTALLER}"'
    Delete "$INSTDIR\${OLD_UNINSTALLER}"
  ${EndIf}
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
  ; For all users the folder is each one's own, so the console makes it and
  ; goes there itself.
  ${If} $AllUsers == 1
    CreateShortcut "$SMPROGRAMS\${PRODUCT} check.lnk" "$SYSDIR\cmd.exe" \
                   '/k (if not exist "%APPDATA%\${PRODUCT}\" mkdir "%APPDATA%\${PRODUCT}") & cd /d "%APPDATA%\${PRODUCT}" & set "PATH=$INSTDIR;%PATH%" & korvalin-check' \
                   "$SYSDIR\cmd.exe" 0 SW_SHOWNORMAL "" "Checks Korvalin's two files and asks the browsers once, step by step"
  ${Else}
    SetOutPath "$APPDATA\${PRODUCT}"
    CreateShortcut "$SMPROGRAMS\${PRODUCT} check.lnk" "$SYSDIR\cmd.exe" \
                   '/k set "PATH=$INSTDIR;%PATH%" & korvalin-check' "$SYSDIR\cmd.exe" 0 \
                   SW_SHOWNORMAL "" "Checks Korvalin's two files and asks the browsers once, step by step"
    SetOutPath "$INSTDIR"
  ${EndIf}

  ${If} $AllUsers == 1
    !insertmacro INSTALL_MACHINE_FILE $MachineRegion "Korvalin.txt"
    !insertmacro INSTALL_MACHINE_FILE $MachineBrowsers "browsers.txt"
  ${EndIf}

  WriteUninstaller "$INSTDIR\${UNINSTALLER}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\korvalin.exe"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  ; Started without _?=, the uninstaller hands over to a copy of itself and
  ; ends at once with 0, so a software manager would never learn that it gave
  ; up; with it, it runs itself and ends with its own code.
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S _?=$INSTDIR'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Browser extension and its native host" SecBrowsers
  SectionIn RO
  SetOutPath "$INSTDIR"
  ; The manifests name the host by a path relative to themselves, which
  ; Windows browsers allow, so the install folder may be anywhere.
  File "/oname=${FIREFOX_MANIFEST_NAME}" "${FIREFOX_MANIFEST}"
  File "/oname=${CHROMIUM_MANIFEST_NAME}" "${CHROMIUM_MANIFEST}"
  WriteRegStr SHCTX "${FIREFOX_HOST_KEY}" "" "$INSTDIR\${FIREFOX_MANIFEST_NAME}"
  WriteRegStr SHCTX "${CHROME_HOST_KEY}" "" "$INSTDIR\${CHROMIUM_MANIFEST_NAME}"
  WriteRegStr SHCTX "${CHROMIUM_HOST_KEY}" "" "$INSTDIR\${CHROMIUM_MANIFEST_NAME}"
  WriteRegStr SHCTX "${EDGE_HOST_KEY}" "" "$INSTDIR\${CHROMIUM_MANIFEST_NAME}"
  ${If} $AllUsers == 1
    Call ForgetUsersHostKeys
  ${EndIf}

  ; The extension as a person adds it: the .xpi for Firefox, the folder for
  ; "Load unpacked" in Chrome and Edge.
  SetOutPath "$INSTDIR\extension"
  File "${EXTENSION_XPI}"
  SetOutPath "$INSTDIR\extension\chromium"
  !insertmacro FOR_EACH_CHROMIUM_EXTENSION_FILE INSTALL_CHROMIUM_EXTENSION_FILE
SectionEnd

; Off unless chosen: on the components page, or with /AUTOSTART=1. For all
; users, the machine's Run key starts it at every user's sign-in.
Section /o "Start ${PRODUCT} at sign-in" SecAutostart
  WriteRegStr SHCTX "${RUN_KEY}" "${PRODUCT}" '"$INSTDIR\korvalin-launch.exe"'
SectionEnd

; Installing again without the sign-in entry takes an earlier one away.
Section "-forget the sign-in entry unless chosen"
  ${IfNot} ${SectionIsSelected} ${SecAutostart}
    DeleteRegValue SHCTX "${RUN_KEY}" "${PRODUCT}"
  ${EndIf}
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

; An install for all users needs an administrator, whom Windows asks for
; only when the installer is started so ("Run as administrator", or a
; software manager, which runs it as the system).
Function IsAdministrator
  UserInfo::GetAccountType
  Pop $0
  ${If} $0 == "Admin"
    Push 1
  ${Else}
    Push 0
  ${EndIf}
FunctionEnd

; The folder for the kind chosen: an earlier install's of that kind, else
; the kind's default, unless /D= named one.
Var FolderFromCommandLine
Function ChooseFolder
  !insertmacro USE_INSTALL_KIND $AllUsers
  ${If} $FolderFromCommandLine == 1
    Return
  ${EndIf}
  !insertmacro REGISTERED_FOLDER $0
  ${If} $0 != ""
    StrCpy $INSTDIR $0
  ${ElseIf} $AllUsers == 1
    StrCpy $INSTDIR "$PROGRAMFILES64\${PRODUCT}"
  ${Else}
    StrCpy $INSTDIR "$LOCALAPPDATA\Programs\${PRODUCT}"
  ${EndIf}
FunctionEnd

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
  ; NSIS has set $INSTDIR from /D= already, when it was given.
  StrCpy $FolderFromCommandLine 0
  ${If} $INSTDIR != "$LOCALAPPDATA\Programs\${PRODUCT}"
    StrCpy $FolderFromCommandLine 1
  ${EndIf}

  StrCpy $AllUsers 0
  ClearErrors
  ${GetOptions} $R0 "/ALLUSERS" $R1
  ${IfNot} ${Errors}
    StrCpy $AllUsers 1
  ${EndIf}
  ${GetOptions} $R0 "/REGION=" $MachineRegion
  ${GetOptions} $R0 "/BROWSERS=" $MachineBrowsers
  ${If} $AllUsers == 0
    ${If} $MachineRegion != ""
    ${OrIf} $MachineBrowsers != ""
      MessageBox MB_OK|MB_ICONSTOP "/REGION= and /BROWSERS= are for an install for all users (/ALLUSERS)." /SD IDOK
      SetErrorLevel ${EXIT_BAD_COMMAND_LINE}
      Quit
    ${EndIf}
  ${EndIf}
  Call CheckChosenKind
  Call ChooseFolder
FunctionEnd

; For all users: an administrator, and the files given are there.
Function CheckChosenKind
  ${If} $AllUsers != 1
    Return
  ${EndIf}
  Call IsAdministrator
  Pop $0
  ${If} $0 != 1
    MessageBox MB_OK|MB_ICONSTOP \
      "An install for all users needs an administrator: start the installer with Run as administrator." \
      /SD IDOK
    SetErrorLevel ${EXIT_BAD_COMMAND_LINE}
    Quit
  ${EndIf}
  ${If} $MachineRegion != ""
  ${AndIfNot} ${FileExists} $MachineRegion
    MessageBox MB_OK|MB_ICONSTOP "There is no region file $MachineRegion." /SD IDOK
    SetErrorLevel ${EXIT_BAD_COMMAND_LINE}
    Quit
  ${EndIf}
  ${If} $MachineBrowsers != ""
  ${AndIfNot} ${FileExists} $MachineBrowsers
    MessageBox MB_OK|MB_ICONSTOP "There is no browser list $MachineBrowsers." /SD IDOK
    SetErrorLevel ${EXIT_BAD_COMMAND_LINE}
    Quit
  ${EndIf}
FunctionEnd

; The first page: for whom, and for all users the machine's two files.
Function InstallKindPage
  !insertmacro MUI_HEADER_TEXT "Choose Users" "Choose for whom to install ${PRODUCT}."
  nsDialogs::Create 1018
  Pop $0
  ${NSD_CreateLabel} 0 0 100% 12u "Install ${PRODUCT} for:"
  Pop $0
  ${NSD_CreateRadioButton} 0 16u 100% 12u "&Me only (no administrator needed)"
  Pop $ForMeButton
  ${NSD_CreateRadioButton} 0 30u 100% 12u "&All users of this computer (needs an administrator)"
  Pop $ForAllButton
  ${If} $AllUsers == 1
    ${NSD_Check} $ForAllButton
  ${Else}
    ${NSD_Check} $ForMeButton
  ${EndIf}
  ${NSD_CreateLabel} 0 52u 100% 20u \
    "For all users, the region (Korvalin.txt) and browser list (browsers.txt) of your organisation, if you have them; a person's own files still win:"
  Pop $0
  ${NSD_CreateLabel} 0 76u 60u 12u "Region file:"
  Pop $0
  ${NSD_CreateFileRequest} 62u 74u 170u 12u $MachineRegion
  Pop $RegionField
  ${NSD_CreateBrowseButton} 236u 73u 50u 14u "Browse..."
  Pop $0
  nsDialogs::SetUserData $0 $RegionField
  ${NSD_OnClick} $0 BrowseForFile
  ${NSD_CreateLabel} 0 94u 60u 12u "Browser list:"
  Pop $0
  ${NSD_CreateFileRequest} 62u 92u 170u 12u $MachineBrowsers
  Pop $BrowsersField
  ${NSD_CreateBrowseButton} 236u 91u 50u 14u "Browse..."
  Pop $0
  nsDialogs::SetUserData $0 $BrowsersField
  ${NSD_OnClick} $0 BrowseForFile
  nsDialogs::Show
FunctionEnd

Function BrowseForFile
  Pop $0
  nsDialogs::GetUserData $0
  Pop $1
  nsDialogs::SelectFileDialog open "" "Text files (*.txt)|*.txt|All files|*.*"
  Pop $2
  ${If} $2 != ""
    ${NSD_SetText} $1 $2
  ${EndIf}
FunctionEnd

Function InstallKindPageLeave
  ${NSD_GetState} $ForAllButton $0
  ${If} $0 == ${BST_CHECKED}
    StrCpy $AllUsers 1
  ${Else}
    StrCpy $AllUsers 0
  ${EndIf}
  ${NSD_GetText} $RegionField $MachineRegion
  ${NSD_GetText} $BrowsersField $MachineBrowsers
  ${If} $AllUsers == 1
    Call IsAdministrator
    Pop $0
    ${If} $0 != 1
      MessageBox MB_OK|MB_ICONEXCLAMATION \
        "An install for all users needs an administrator: close this installer and start it with Run as administrator, or choose Me only."
      Abort
    ${EndIf}
    ${If} $MachineRegion != ""
    ${AndIfNot} ${FileExists} $MachineRegion
      MessageBox MB_OK|MB_ICONEXCLAMATION "There is no region file $MachineRegion."
      Abort
    ${EndIf}
    ${If} $MachineBrowsers != ""
    ${AndIfNot} ${FileExists} $MachineBrowsers
      MessageBox MB_OK|MB_ICONEXCLAMATION "There is no browser list $MachineBrowsers."
      Abort
    ${EndIf}
  ${EndIf}
  Call ChooseFolder
FunctionEnd

; Run with _?= (the quiet uninstall), the uninstaller is the very program in
; the install folder, whose file cannot be deleted while it runs. So a copy
; of it in the temporary folder waits for it to end and then deletes it, and
; the install folder when that is empty; the copy stays there, as the copy
; does that an uninstaller started without _?= runs from. Run from that copy
; (the entry in Settings), the uninstaller deletes the file at once.
Function un.RemoveSelf
  Delete "$INSTDIR\${UNINSTALLER}"
  ${If} ${FileExists} "$INSTDIR\${UNINSTALLER}"
    GetTempFileName $0
    Delete $0
    CreateDirectory $0
    CopyFiles /SILENT "$EXEPATH" "$0\${UNINSTALLER}"
    Exec '"$0\${UNINSTALLER}" /S ${REMOVE_UNINSTALLER} _?=$INSTDIR'
  ${EndIf}
FunctionEnd

; The copy's whole work: at most 30 s for the uninstaller to end. Else the
; kind of install this uninstaller belongs to: for all users when the
; machine's registration names its folder.
Function un.onInit
  ${un.GetParameters} $R0
  ClearErrors
  ${un.GetOptions} $R0 "${REMOVE_UNINSTALLER}" $R1
  ${IfNot} ${Errors}
    StrCpy $R2 0
    ${Do}
      Delete "$INSTDIR\${UNINSTALLER}"
      ${IfNot} ${FileExists} "$INSTDIR\${UNINSTALLER}"
        ${ExitDo}
      ${EndIf}
      Sleep 100
      IntOp $R2 $R2 + 1
    ${LoopUntil} $R2 >= 300
    RMDir "$INSTDIR"
    Quit
  ${EndIf}
  StrCpy $AllUsers 0
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 == $INSTDIR
    StrCpy $AllUsers 1
  ${EndIf}
  !insertmacro USE_INSTALL_KIND $AllUsers
FunctionEnd

; A key or value that another install of this kind (in another folder)
; wrote stays: it is that install's registration, not this one's.
!macro un.DELETE_KEY_IF_OURS key
  ReadRegStr $0 SHCTX "${key}" ""
  StrLen $1 "$INSTDIR\"
  StrCpy $2 $0 $1
  ${If} $2 == "$INSTDIR\"
    DeleteRegKey SHCTX "${key}"
  ${EndIf}
!macroend

Section "Uninstall"
  Call un.WaitUntilNothingRuns
  ; Registered here, or nowhere: then the shared entries are this one's.
  ReadRegStr $R9 SHCTX "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $R9 == $INSTDIR
  ${OrIf} $R9 == ""
    Delete "$SMPROGRAMS\${PRODUCT}.lnk"
    Delete "$SMPROGRAMS\${PRODUCT} check.lnk"
  ${EndIf}
  ReadRegStr $0 SHCTX "${RUN_KEY}" "${PRODUCT}"
  ${If} $0 == '"$INSTDIR\korvalin-launch.exe"'
    DeleteRegValue SHCTX "${RUN_KEY}" "${PRODUCT}"
  ${EndIf}
  !insertmacro un.DELETE_KEY_IF_OURS "${FIREFOX_HOST_KEY}"
  !insertmacro un.DELETE_KEY_IF_OURS "${CHROME_HOST_KEY}"
  !insertmacro un.DELETE_KEY_IF_OURS "${CHROMIUM_HOST_KEY}"
  !insertmacro un.DELETE_KEY_IF_OURS "${EDGE_HOST_KEY}"

  ; Only what the installer put there, each file by its name, and a folder
  ; only once it is empty: the install folder may be one the person chose,
  ; holding files (an "extension" folder too) that were there before. The
  ; user's own two files live in %APPDATA%\Korvalin, which stays unless the
  ; installer's entry made it and nothing was ever put in; for all users,
  ; the machine's two files that the install copied go.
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
  ${If} $AllUsers == 1
    ReadEnvStr $0 PROGRAMDATA
    Delete "$0\${PRODUCT}\Korvalin.txt"
    Delete "$0\${PRODUCT}\browsers.txt"
    RMDir "$0\${PRODUCT}"
  ${Else}
    RMDir "$APPDATA\${PRODUCT}"
  ${EndIf}
  Call un.RemoveSelf
  RMDir "$INSTDIR"

  ; Last: an uninstall stopped halfway keeps its entry, to be run again.
  ${If} $R9 == $INSTDIR
    DeleteRegKey SHCTX "${UNINSTALL_KEY}"
  ${EndIf}
SectionEnd
