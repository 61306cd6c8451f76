; Per-user installer and uninstaller of the Quillbay programs (32-bit).
; Built by the `installer` target of the i686 build:
;
;   makensis -INPUTCHARSET UTF8 -DVERSION=x.y.z -DSTAGE=<packed folder> -DOUTFILE=<setup.exe> quillbay.nsi
;
; STAGE is the folder that cmake/package_win32.cmake fills: the six
; programs, tools\tavlet.exe and the two README files.
;
; Everything goes under HKEY_CURRENT_USER; no administrator rights. The
; folder is the macro directory named by MacroDir when that is set;
; otherwise the user chooses one and it is recorded as MacroDir. The
; uninstaller removes only what the installer wrote.

!ifndef VERSION | STAGE | OUTFILE
  !error "define VERSION, STAGE and OUTFILE"
!endif

Unicode true
RequestExecutionLevel user
ManifestSupportedOS all
SetCompressor /SOLID lzma

!define PRODUCT_KEY "Software\Corve_Macro\Quillbay"
!define CONFIG_KEY "${PRODUCT_KEY}\MacroConfig"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quillbay"
!define UNINSTALLER "quillbay-uninstall.exe"

Name "Quillbay ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$APPDATA\Quillbay"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=0 "ProductName" "Quillbay"
VIAddVersionKey /LANG=0 "CompanyName" "Corve_Macro"
VIAddVersionKey /LANG=0 "FileDescription" "Quillbay ${VERSION} setup"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "LegalCopyright" ""

!include MUI2.nsh
!include LogicLib.nsh

; "1" when this installation records MacroDir, and so its uninstaller may
; remove it again.
Var MacroDirWritten

!define MUI_PAGE_CUSTOMFUNCTION_PRE SkipDirectoryWhenMacroDirSet
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE RefuseUnusableFolder
!define MUI_DIRECTORYPAGE_TEXT_TOP "$(DirectoryText)"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Japanese"

LangString DirectoryText ${LANG_ENGLISH} "Choose the macro directory for the TeX macros of the editor. The programs go into it, tavlet.exe into its tools folder, and the folder is recorded as MacroDir."
LangString DirectoryText ${LANG_JAPANESE} "エディタの TeX マクロのマクロディレクトリを選んでください。プログラムはそこに、tavlet.exe はその tools フォルダに入り、フォルダは MacroDir として記録されます。"

LangString FolderTooLong ${LANG_ENGLISH} "The folder name is too long for the programs: they find dyndata.ini through MacroDir, which may have at most 247 characters.$\r$\n$INSTDIR"
LangString FolderTooLong ${LANG_JAPANESE} "フォルダ名が長すぎます。プログラムは MacroDir から dyndata.ini を探すため、MacroDir は 247 文字 (バイト) までです。$\r$\n$INSTDIR"
LangString FolderNotAnsi ${LANG_ENGLISH} "The folder name holds characters that the programs cannot read in this system's code page. Choose another folder.$\r$\n$INSTDIR"
LangString FolderNotAnsi ${LANG_JAPANESE} "フォルダ名に、このシステムのコードページでプログラムが読めない文字が含まれています。別のフォルダを選んでください。$\r$\n$INSTDIR"

; The programs read MacroDir as text of the active code page, at most 247
; bytes so that "\dyndata.ini" still fits in 260. Sets $R0 to the message
; that refuses $INSTDIR, or to "" when the folder will do.
Function CheckFolderName
  StrCpy $R0 ""
  ; Bytes of $INSTDIR in the active code page (with the terminator), and
  ; whether a character had no counterpart there. A code page that cannot
  ; report the latter (UTF-8) makes the call fail: then nothing is refused.
  System::Call 'kernel32::WideCharToMultiByte(i 0, i 0, w "$INSTDIR", i -1, p 0, i 0, p 0, *i 0 r1) i .r0'
  ${If} $0 > 248
    StrCpy $R0 "$(FolderTooLong)"
  ${ElseIf} $0 > 0
  ${AndIf} $1 != 0
    StrCpy $R0 "$(FolderNotAnsi)"
  ${EndIf}
FunctionEnd

Function RefuseUnusableFolder
  Call CheckFolderName
  ${If} $R0 != ""
    MessageBox MB_OK|MB_ICONSTOP "$R0"
    Abort
  ${EndIf}
FunctionEnd

Function .onInit
  StrCpy $MacroDirWritten "1"
  ReadRegStr $0 HKCU "${CONFIG_KEY}" "MacroDir"
  ${If} $0 != ""
    ; The macros look for the programs in the macro directory, so that is
    ; where they go, whatever folder was proposed. The value was there
    ; before; it stays ours only when an earlier installation of ours
    ; recorded it for this same folder.
    StrCpy $INSTDIR $0
    StrCpy $MacroDirWritten "0"
    ReadRegStr $1 HKCU "${UNINSTALL_KEY}" "MacroDirWritten"
    ReadRegStr $2 HKCU "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $1 == "1"
    ${AndIf} $2 == $0
      StrCpy $MacroDirWritten "1"
    ${EndIf}
  ${EndIf}
FunctionEnd

Function SkipDirectoryWhenMacroDirSet
  ${If} $MacroDirWritten == "0"
    Abort
  ${EndIf}
FunctionEnd

Section "Quillbay" SectionPrograms
  ; Silent installs and a MacroDir set beforehand pass no directory page.
  Call CheckFolderName
  ${If} $R0 != ""
    MessageBox MB_OK|MB_ICONSTOP "$R0" /SD IDOK
    Abort
  ${EndIf}
  SetOutPath "$INSTDIR"
  File "${STAGE}\ravick.exe"
  File "${STAGE}\logverdict.exe"
  File "${STAGE}\needapps.exe"
  File "${STAGE}\fmtmenu.exe"
  File "${STAGE}\pathforms.exe"
  File "${STAGE}\regpurge.exe"
  File "${STAGE}\README.en.txt"
  File "${STAGE}\README.ja.txt"
  SetOutPath "$INSTDIR\tools"
  File "${STAGE}\tools\tavlet.exe"
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"

  ${If} $MacroDirWritten == "1"
    WriteRegStr HKCU "${CONFIG_KEY}" "MacroDir" "$INSTDIR"
  ${EndIf}

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Quillbay"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Corve_Macro"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ; Only the files of this section: the folder may hold the macro
  ; package and other files of the user.
  SectionGetSize ${SectionPrograms} $0
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
  WriteRegStr HKCU "${UNINSTALL_KEY}" "MacroDirWritten" $MacroDirWritten
SectionEnd

Section "Uninstall"
  ; The format menu is derived from another front end's settings and is
  ; built again on demand. regpurge shows a message box for a key that is
  ; missing, so it runs only when the key is there (EnumRegKey sets the
  ; error flag when the key cannot be opened).
  ClearErrors
  EnumRegKey $0 HKCU "${PRODUCT_KEY}\FormatMenu" 0
  ${IfNot} ${Errors}
  ${AndIf} ${FileExists} "$INSTDIR\regpurge.exe"
    ExecWait '"$INSTDIR\regpurge.exe" -c:\FormatMenu'
  ${EndIf}

  Delete "$INSTDIR\ravick.exe"
  Delete "$INSTDIR\logverdict.exe"
  Delete "$INSTDIR\needapps.exe"
  Delete "$INSTDIR\fmtmenu.exe"
  Delete "$INSTDIR\pathforms.exe"
  Delete "$INSTDIR\regpurge.exe"
  Delete "$INSTDIR\README.en.txt"
  Delete "$INSTDIR\README.ja.txt"
  Delete "$INSTDIR\tools\tavlet.exe"
  RMDir "$INSTDIR\tools"

  ; MacroDir goes only when this installation recorded it and it still
  ; names this folder; the keys above it go only when nothing else is in
  ; them.
  ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "MacroDirWritten"
  ReadRegStr $1 HKCU "${CONFIG_KEY}" "MacroDir"
  ${If} $0 == "1"
  ${AndIf} $1 == $INSTDIR
    DeleteRegValue HKCU "${CONFIG_KEY}" "MacroDir"
    DeleteRegKey /ifempty /ifnovalues HKCU "${CONFIG_KEY}"
    DeleteRegKey /ifempty /ifnovalues HKCU "${PRODUCT_KEY}"
    DeleteRegKey /ifempty /ifnovalues HKCU "Software\Corve_Macro"
  ${EndIf}

  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  Delete "$INSTDIR\${UNINSTALLER}"
  ; Only when empty: dyndata.ini and the macro package stay, and with them
  ; the folder.
  RMDir "$INSTDIR"
SectionEnd
