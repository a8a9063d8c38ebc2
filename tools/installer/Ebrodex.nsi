; The terminal's installer. makensis -DVERSION=1.2.3 -DSTAGE=<folder of the files>
;   -DFILES=<list of them, files.nsh> -DOUTFILE=<installer> Ebrodex.nsi
;
; First install (normally by an administrator): the files, the Start menu and the
; uninstall entry; the folder is remembered. Update ("/S /SILENT /LANG=RU /D=<folder>", run
; by the terminal's update script as the kiosk's own user, no elevation): only the files,
; into the folder of the terminal that handed over, and the uninstall entry's version when
; that folder is the installed one. After success the terminal is started with
; "/install /setup": setup mode while no settings exist, the kiosk itself after that.
; Every other way out ends with a non-zero exit code (4: a file stayed in use, 3: a file
; could not be replaced, the files already replaced put back; the installer's own integrity
; check ends a damaged installer with 2), on which the update script starts the old
; terminal again: an update never leaves the terminal down.

Unicode true
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh

!define PRODUCT "Ebrodex"
!define COMPANY "Korvath"
!define REG_KEY "Software\${COMPANY}\${PRODUCT}"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
; An exe still closing (the terminal hands over just before the installer runs) is waited
; for this many times 200 ms in all before the installer gives up.
!define FREE_WAIT_TICKS 50

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "C:\${COMPANY}\${PRODUCT}"
InstallDirRegKey HKLM "${REG_KEY}" "InstallFolder"
ShowInstDetails show

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1049 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1049 "CompanyName" "${COMPANY}"
VIAddVersionKey /LANG=1049 "FileDescription" "Установка ${PRODUCT}"
VIAddVersionKey /LANG=1049 "FileVersion" "${VERSION}.0"
VIAddVersionKey /LANG=1049 "ProductVersion" "${VERSION}.0"
VIAddVersionKey /LANG=1049 "LegalCopyright" "© ${COMPANY}"

!define MUI_ABORTWARNING
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Russian"
!insertmacro MUI_LANGUAGE "English"

LangString InUse ${LANG_RUSSIAN} "Файл занят другой программой: "
LangString InUse ${LANG_ENGLISH} "A file is in use by another program: "
LangString NotReplaced ${LANG_RUSSIAN} "Не удалось заменить файл: "
LangString NotReplaced ${LANG_ENGLISH} "Could not replace the file: "
LangString SetupLink ${LANG_RUSSIAN} "Ebrodex - настройка"
LangString SetupLink ${LANG_ENGLISH} "Ebrodex - setup"
LangString GuideLink ${LANG_RUSSIAN} "Руководство администратора"
LangString GuideLink ${LANG_ENGLISH} "Administrator's guide"

Var IsUpdate   ; 1 when a program is already installed in the folder
Var IsAdmin    ; 1 when the installer runs with administrator rights
Var Blocked    ; the first file that stayed in use
Var Ticks      ; waits spent on files in use
Var Failed     ; the first file that could not be replaced

; Reads "/SILENT" and "/LANG=RU" (or "EN") as the update script passes them.
!macro READ_SWITCHES
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/SILENT" $R1
  ${IfNot} ${Errors}
    SetSilent silent
  ${EndIf}
  ClearErrors
  ${GetOptions} $R0 "/LANG=" $R1
  ${IfNot} ${Errors}
    ${If} $R1 == "RU"
      StrCpy $LANGUAGE ${LANG_RUSSIAN}
    ${ElseIf} $R1 == "EN"
      StrCpy $LANGUAGE ${LANG_ENGLISH}
    ${EndIf}
  ${EndIf}
!macroend

!macro READ_ACCOUNT
  StrCpy $IsAdmin 0
  UserInfo::GetAccountType
  Pop $R2
  ${If} $R2 == "Admin"
    StrCpy $IsAdmin 1
  ${EndIf}
!macroend

Function .onInit
  !insertmacro READ_SWITCHES
  !insertmacro READ_ACCOUNT
  ; A first install by a user without administrator rights is remembered for that user.
  ${If} $INSTDIR == "C:\${COMPANY}\${PRODUCT}"
    ReadRegStr $R3 HKLM "${REG_KEY}" "InstallFolder"
    ${If} $R3 == ""
      ReadRegStr $R3 HKCU "${REG_KEY}" "InstallFolder"
      ${If} $R3 != ""
        StrCpy $INSTDIR $R3
      ${EndIf}
    ${EndIf}
  ${EndIf}
FunctionEnd

; Waits until the file is missing or can be opened for writing (an exe still running
; cannot), spending at most FREE_WAIT_TICKS waits over all files together.
Function WaitFree
  Exch $0
  Push $1
  ${Do}
    ${IfNot} ${FileExists} $0
      ${Break}
    ${EndIf}
    ClearErrors
    FileOpen $1 $0 a
    ${IfNot} ${Errors}
      FileClose $1
      ${Break}
    ${EndIf}
    ${If} $Ticks >= ${FREE_WAIT_TICKS}
      StrCpy $Blocked $0
      ${Break}
    ${EndIf}
    IntOp $Ticks $Ticks + 1
    Sleep 200
  ${Loop}
  Pop $1
  Pop $0
FunctionEnd

!macro EBX_WAIT_FREE path
  ${If} $Blocked == ""
    Push "$INSTDIR\${path}"
    Call WaitFree
  ${EndIf}
!macroend

; The new file is put beside the old one first, so that nothing old is removed before
; every new file is on disk.
!macro EBX_EXTRACT path
  File "/oname=$INSTDIR\${path}.new" "${STAGE}/${path}"
!macroend

; The old file is renamed aside, not deleted, so that a file that cannot be replaced
; further down the list leaves the old program whole: every file set aside goes back.
; Testing the error flag clears it, so each step is tested once.
!macro EBX_REPLACE path
  ${If} $Failed == ""
    ClearErrors
    ${If} ${FileExists} "$INSTDIR\${path}"
      Delete "$INSTDIR\${path}.old"
      Rename "$INSTDIR\${path}" "$INSTDIR\${path}.old"
    ${EndIf}
    ${If} ${Errors}
      StrCpy $Failed "$INSTDIR\${path}"
    ${Else}
      Rename "$INSTDIR\${path}.new" "$INSTDIR\${path}"
      ${If} ${Errors}
        StrCpy $Failed "$INSTDIR\${path}"
      ${EndIf}
    ${EndIf}
  ${EndIf}
!macroend

!macro EBX_PUT_BACK path
  ${If} ${FileExists} "$INSTDIR\${path}.old"
    Delete "$INSTDIR\${path}"
    Rename "$INSTDIR\${path}.old" "$INSTDIR\${path}"
  ${EndIf}
  Delete "$INSTDIR\${path}.new"
!macroend

!macro EBX_DROP_NEW path
  Delete "$INSTDIR\${path}.new"
!macroend

; A file set aside that is still open (an exe that has not quite ended) stays until the
; next install removes it.
!macro EBX_DROP_OLD path
  Delete "$INSTDIR\${path}.old"
!macroend

!macro EBX_REMOVE path
  Delete "$INSTDIR\${path}"
!macroend

!macro EBX_MAKE_DIR path
  CreateDirectory "$INSTDIR\${path}"
!macroend

!macro EBX_REMOVE_DIR path
  RMDir "$INSTDIR\${path}"
!macroend

; files.nsh calls EBX_DIR for every folder and EBX_FILE for every file, in that order.
!macro FOR_EACH_FILE dirMacro fileMacro
  !define EBX_DIR "!insertmacro ${dirMacro}"
  !define EBX_FILE "!insertmacro ${fileMacro}"
  !include "${FILES}"
  !undef EBX_DIR
  !undef EBX_FILE
!macroend

!macro NOTHING path
!macroend

; The remembered folder and the uninstall entry, for all users (HKLM) or for the one.
!macro REGISTER root
  WriteRegStr ${root} "${REG_KEY}" "InstallFolder" "$INSTDIR"
  WriteRegStr ${root} "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr ${root} "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr ${root} "${UNINSTALL_KEY}" "Publisher" "${COMPANY}"
  WriteRegStr ${root} "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr ${root} "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegDWORD ${root} "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD ${root} "${UNINSTALL_KEY}" "NoRepair" 1
!macroend

; Push the exit code, then the message.
Function Fail
  Exch $0
  Exch
  Exch $1
  DetailPrint $0
  SetErrorLevel $1
  Abort $0
FunctionEnd

; The uninstall entry of an installed program shows the version now in its folder; a
; program copied from the zip has none. Without the rights for an entry made for all
; users the write fails and the entry keeps its version.
!macro UPDATE_VERSION root
  ReadRegStr $R4 ${root} "${REG_KEY}" "InstallFolder"
  ${If} $R4 == $INSTDIR
    ClearErrors
    WriteRegStr ${root} "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  ${EndIf}
!macroend

; The shortcuts the install made, in the Start menu of the current shell context; the
; folder goes only when nothing else is left in it.
!macro REMOVE_SHORTCUTS
  Delete "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk"
  ; Named in the language of the install, which the uninstaller need not share.
  Delete "$SMPROGRAMS\${PRODUCT}\Ebrodex - настройка.lnk"
  Delete "$SMPROGRAMS\${PRODUCT}\Ebrodex - setup.lnk"
  Delete "$SMPROGRAMS\${PRODUCT}\Руководство администратора.lnk"
  Delete "$SMPROGRAMS\${PRODUCT}\Administrator's guide.lnk"
  RMDir "$SMPROGRAMS\${PRODUCT}"
!macroend

Section "Ebrodex"
  ${If} ${FileExists} "$INSTDIR\${PRODUCT}.exe"
    StrCpy $IsUpdate 1
  ${Else}
    StrCpy $IsUpdate 0
  ${EndIf}
  StrCpy $Ticks 0
  StrCpy $Blocked ""
  StrCpy $Failed ""

  SetOutPath "$INSTDIR"
  !insertmacro FOR_EACH_FILE EBX_MAKE_DIR EBX_WAIT_FREE
  !insertmacro EBX_WAIT_FREE "Uninstall.exe"
  ${If} $Blocked != ""
    Push 4
    Push "$(InUse)$Blocked"
    Call Fail
  ${EndIf}

  !insertmacro FOR_EACH_FILE NOTHING EBX_EXTRACT
  !insertmacro FOR_EACH_FILE NOTHING EBX_REPLACE
  ${If} $Failed != ""
    !insertmacro FOR_EACH_FILE NOTHING EBX_PUT_BACK
    Push 3
    Push "$(NotReplaced)$Failed"
    Call Fail
  ${EndIf}
  !insertmacro FOR_EACH_FILE NOTHING EBX_DROP_OLD
  WriteUninstaller "$INSTDIR\Uninstall.exe"

  ${If} $IsUpdate == 0
    ${If} $IsAdmin == 1
      SetShellVarContext all
      !insertmacro REGISTER HKLM
    ${Else}
      SetShellVarContext current
      !insertmacro REGISTER HKCU
    ${EndIf}
    CreateDirectory "$SMPROGRAMS\${PRODUCT}"
    CreateShortcut "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk" "$INSTDIR\${PRODUCT}.exe"
    CreateShortcut "$SMPROGRAMS\${PRODUCT}\$(SetupLink).lnk" "$INSTDIR\${PRODUCT}.exe" "/setup"
    CreateShortcut "$SMPROGRAMS\${PRODUCT}\$(GuideLink).lnk" "$INSTDIR\Help\Oriel.Quorum.User.Guide.RU.pdf"
  ${Else}
    !insertmacro UPDATE_VERSION HKLM
    !insertmacro UPDATE_VERSION HKCU
  ${EndIf}

  ; Setup mode on a first install (no settings yet), the kiosk after an update.
  Exec '"$INSTDIR\${PRODUCT}.exe" /install /setup'
SectionEnd

Function un.onInit
  !insertmacro READ_SWITCHES
  !insertmacro READ_ACCOUNT
FunctionEnd

; Removes the program's own files; the terminal's data folder (settings, connections)
; and a work log beside the program stay.
Section "Uninstall"
  !insertmacro FOR_EACH_FILE NOTHING EBX_REMOVE
  !insertmacro FOR_EACH_FILE NOTHING EBX_DROP_NEW
  !insertmacro FOR_EACH_FILE NOTHING EBX_DROP_OLD
  !insertmacro FOR_EACH_FILE EBX_REMOVE_DIR NOTHING
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"

  SetShellVarContext current
  !insertmacro REMOVE_SHORTCUTS
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  DeleteRegKey HKCU "${REG_KEY}"
  ${If} $IsAdmin == 1
    SetShellVarContext all
    !insertmacro REMOVE_SHORTCUTS
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
    DeleteRegKey HKLM "${REG_KEY}"
  ${EndIf}
SectionEnd
