; Per-user installer and uninstaller of the Quillbay programs (32-bit).
; Built by the `installer` target of the i686 build, through
; cmake/package_win32.cmake:
;
;   makensis -INPUTCHARSET UTF8 -DVERSION=x.y.z -DCOPYRIGHT=... -DSTAGE=<packed folder>
;            -DFILES=<file list> -DOUTFILE=<setup.exe> quillbay.nsi
;
; STAGE is the folder that cmake/package_win32.cmake fills: the six
; programs, tools\tavlet.exe and the two README files. FILES defines the
; macro QUILLBAY_FILES, which names each of them with the SHA-1 of its
; content, so that the uninstaller can tell its own files from others.
;
; Everything goes under HKEY_CURRENT_USER; no administrator rights. The
; folder is the macro directory named by MacroDir when that is set, else
; the folder of an earlier installation, else the one the user chooses,
; which is then recorded as MacroDir.
;
; Files of the same names that are already in the folder (the macro
; package may bring its own copies) are moved into quillbay-backup and put
; back by the uninstaller, which removes only files whose content is still
; what it installed. An installation that fails changes nothing: the new
; files are written under temporary names first, every file to be replaced
; is checked, and only then are files moved and the registry written.
; Every step reports what it did to the details list and to
; %TEMP%\quillbay-setup.log, also when silent.

!ifndef VERSION | COPYRIGHT | STAGE | FILES | OUTFILE
  !error "define VERSION, COPYRIGHT, STAGE, FILES and OUTFILE"
!endif

Unicode true
RequestExecutionLevel user
ManifestSupportedOS all
ManifestDPIAware true
SetCompressor /SOLID lzma
; The build date of the files would make every build's setup.exe differ.
SetDateSave off

!define PRODUCT_KEY "Software\Corve_Macro\Quillbay"
!define CONFIG_KEY "${PRODUCT_KEY}\MacroConfig"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quillbay"
!define UNINSTALLER "quillbay-uninstall.exe"
!define BACKUP "quillbay-backup"
; The suffix of a new file until every new file is in place.
!define NEW ".qbnew"
!define LOG "$TEMP\quillbay-setup.log"

Name "Quillbay ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Quillbay"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=0 "ProductName" "Quillbay"
VIAddVersionKey /LANG=0 "CompanyName" "Corve_Macro"
VIAddVersionKey /LANG=0 "FileDescription" "Quillbay ${VERSION} setup"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "LegalCopyright" "${COPYRIGHT}"

!include MUI2.nsh
!include LogicLib.nsh
!include "${FILES}"

; "1" when this installation records MacroDir, and so its uninstaller may
; remove it again.
Var MacroDirWritten
; "1" when MacroDir or an earlier installation decides the folder; the
; folder page then only names it.
Var FolderDecided
; The text above the folder field.
Var FolderText
; The folder of an earlier installation that is not the target folder:
; uninstalled before the new files are moved into place.
Var OldFolder
; "1" when an earlier installation of ours is in the target folder: its
; files, with the digests it recorded, are replaced, not backed up.
Var SameFolder
; "1" once a step has failed and the user (or silence) chose Cancel.
Var Failed
; "1" when a file of ours could not be removed (uninstaller).
Var Kept

!define MUI_PAGE_CUSTOMFUNCTION_SHOW LockDecidedFolder
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE RefuseUnusableFolder
!define MUI_DIRECTORYPAGE_TEXT_TOP "$FolderText"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Japanese"

LangString ChooseFolder ${LANG_ENGLISH} "Choose the macro directory for the TeX macros of the editor. The programs go into it, tavlet.exe into its tools folder, and the folder is recorded as MacroDir."
LangString ChooseFolder ${LANG_JAPANESE} "エディターの TeX マクロのマクロディレクトリを選んでください。プログラムはこのフォルダーに、tavlet.exe はその下の tools フォルダーに入り、このフォルダーが MacroDir として記録されます。"
LangString MacroDirDecides ${LANG_ENGLISH} "MacroDir names the macro directory, and the macros look for the programs there, so they go into this folder. A folder given with /D= is not used."
LangString MacroDirDecides ${LANG_JAPANESE} "MacroDir にマクロディレクトリが設定されていて、マクロはそこでプログラムを探すため、プログラムはこのフォルダーに入ります。/D= で指定したフォルダーは使いません。"
LangString UpgradeDecides ${LANG_ENGLISH} "Quillbay is already installed in this folder and is updated there. To install into another folder, uninstall it first. A folder given with /D= is not used."
LangString UpgradeDecides ${LANG_JAPANESE} "Quillbay はすでにこのフォルダーにインストールされているため、ここで更新します。別のフォルダーにインストールするには、先にアンインストールしてください。/D= で指定したフォルダーは使いません。"
LangString DGivesWay ${LANG_ENGLISH} "The folder given with /D= is not used: "
LangString DGivesWay ${LANG_JAPANESE} "/D= で指定したフォルダーは使いません: "
LangString InstallingInto ${LANG_ENGLISH} "Installing into "
LangString InstallingInto ${LANG_JAPANESE} "インストール先: "

LangString FolderTooLong ${LANG_ENGLISH} "The folder name is too long for the programs: they find dyndata.ini through MacroDir, which may have at most 247 bytes.$\r$\n$INSTDIR"
LangString FolderTooLong ${LANG_JAPANESE} "フォルダー名が長すぎます。プログラムは MacroDir から dyndata.ini を探すため、MacroDir は 247 バイトまでです。$\r$\n$INSTDIR"
LangString FolderNotAnsi ${LANG_ENGLISH} "The folder name holds characters that the programs would read as other characters in this system's code page. Choose another folder.$\r$\n$INSTDIR"
LangString FolderNotAnsi ${LANG_JAPANESE} "フォルダー名に、このシステムのコード ページではプログラムが別の文字として読む文字が含まれています。別のフォルダーを選んでください。$\r$\n$INSTDIR"

LangString CannotWrite ${LANG_ENGLISH} "This file cannot be written. Check that the folder may be written to, then choose Retry.$\r$\n"
LangString CannotWrite ${LANG_JAPANESE} "このファイルに書き込めません。フォルダーに書き込めることを確かめてから、[再試行] を選んでください。$\r$\n"
LangString InUse ${LANG_ENGLISH} "This file is in use. Close the program (a TeX run may be waiting at an error prompt), then choose Retry.$\r$\n"
LangString InUse ${LANG_JAPANESE} "このファイルは使用中です。プログラムを終了してから (TeX がエラーのプロンプトで待っていることがあります)、[再試行] を選んでください。$\r$\n"
LangString OldUninstallFailed ${LANG_ENGLISH} "The earlier installation could not be uninstalled: "
LangString OldUninstallFailed ${LANG_JAPANESE} "以前のインストールをアンインストールできませんでした: "
LangString InstallFailed ${LANG_ENGLISH} "Nothing was installed; the earlier installation is unchanged."
LangString InstallFailed ${LANG_JAPANESE} "何もインストールしていません。以前のインストールはそのままです。"
LangString Replaced ${LANG_ENGLISH} "Moved into the backup folder: "
LangString Replaced ${LANG_JAPANESE} "バックアップ フォルダーに移しました: "
LangString UninstallIncomplete ${LANG_ENGLISH} "Some files could not be removed; Quillbay stays in the list of installed apps, so that the uninstaller can be run again."
LangString UninstallIncomplete ${LANG_JAPANESE} "削除できないファイルがありました。アンインストーラーをもう一度実行できるよう、Quillbay はインストール済みアプリの一覧に残ります。"
LangString KeptChanged ${LANG_ENGLISH} "Kept, as it was changed after the installation: "
LangString KeptChanged ${LANG_JAPANESE} "インストール後に変更されているため残しました: "
LangString NotCurrent ${LANG_ENGLISH} "This folder is not the one recorded for Quillbay; its registry entries stay."
LangString NotCurrent ${LANG_JAPANESE} "このフォルダーは Quillbay のインストール先として記録されたものではないため、レジストリの項目は残します。"

; --- helpers of the installer and the uninstaller ---------------------------

; Log TEXT: one line in the details list and in the log file.
!macro QB_LOG_FUNCTION PREFIX
Function ${PREFIX}Log
  Exch $0
  Push $1
  DetailPrint "$0"
  ClearErrors
  FileOpen $1 "${LOG}" a
  ${IfNot} ${Errors}
    FileSeek $1 0 END
    FileWriteUTF16LE /BOM $1 "$0$\r$\n"
    FileClose $1
  ${EndIf}
  Pop $1
  Pop $0
FunctionEnd
!macroend
!insertmacro QB_LOG_FUNCTION ""
!insertmacro QB_LOG_FUNCTION "un."
!macro QB_LOG TEXT
  Push "${TEXT}"
  !ifdef __UNINSTALL__
    Call un.Log
  !else
    Call Log
  !endif
!macroend
!define QBLog "!insertmacro QB_LOG"

; Push a question, call AskRetry: logs it, asks Retry/Cancel (Cancel when
; silent) and sets $Failed to 1 on Cancel.
!macro QB_ASK_RETRY_FUNCTION PREFIX
Function ${PREFIX}AskRetry
  Exch $0
  Push $0
  Call ${PREFIX}Log
  MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$0" /SD IDCANCEL IDRETRY retry
  StrCpy $Failed "1"
retry:
  Pop $0
FunctionEnd
!macroend
!insertmacro QB_ASK_RETRY_FUNCTION ""
!insertmacro QB_ASK_RETRY_FUNCTION "un."

; Push a file name, call Digest: pushes the SHA-1 of its content in
; lower-case hexadecimal, or "" when it cannot be read. The file is read
; with every sharing mode, so a program that runs can still be read.
!macro QB_DIGEST_FUNCTION PREFIX
Function ${PREFIX}Digest
  Exch $0
  Push $1
  Push $2
  Push $3
  Push $4
  Push $5
  Push $6
  Push $7
  StrCpy $7 ""
  ; GENERIC_READ, FILE_SHARE_READ|WRITE|DELETE, OPEN_EXISTING
  System::Call 'kernel32::CreateFileW(w r0, i 0x80000000, i 7, p 0, i 3, i 0, p 0) p .r1'
  ${If} $1 <> -1
    System::Call 'kernel32::GetFileSize(p r1, p 0) i .r2'
    IntOp $3 $2 + 1
    System::Alloc $3
    Pop $3
    System::Call 'kernel32::ReadFile(p r1, p r3, i r2, *i 0 r4, p 0) i .r5'
    System::Call 'kernel32::CloseHandle(p r1)'
    ${If} $5 <> 0
    ${AndIf} $4 = $2
      ; PROV_RSA_FULL, CRYPT_VERIFYCONTEXT; CALG_SHA1; HP_HASHVAL
      System::Call 'advapi32::CryptAcquireContextW(*p 0 r6, p 0, p 0, i 1, i 0xF0000000) i .r5'
      ${If} $5 <> 0
        System::Call 'advapi32::CryptCreateHash(p r6, i 0x8004, p 0, i 0, *p 0 r1) i .r5'
        ${If} $5 <> 0
          System::Call 'advapi32::CryptHashData(p r1, p r3, i r2, i 0) i .r5'
          System::Alloc 20
          Pop $4
          System::Call 'advapi32::CryptGetHashParam(p r1, i 2, p r4, *i 20, i 0) i .r2'
          ${If} $5 <> 0
          ${AndIf} $2 <> 0
            ${For} $5 0 19
              IntOp $0 $4 + $5
              System::Call '*$0(&i1 .r0)'
              IntOp $0 $0 & 0xFF
              IntFmt $0 "%02x" $0
              StrCpy $7 "$7$0"
            ${Next}
          ${EndIf}
          System::Free $4
          System::Call 'advapi32::CryptDestroyHash(p r1)'
        ${EndIf}
        System::Call 'advapi32::CryptReleaseContext(p r6, i 0)'
      ${EndIf}
    ${EndIf}
    System::Free $3
  ${EndIf}
  StrCpy $0 $7
  Pop $7
  Pop $6
  Pop $5
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Exch $0
FunctionEnd
!macroend
!insertmacro QB_DIGEST_FUNCTION ""
!insertmacro QB_DIGEST_FUNCTION "un."

; --- the folder ---------------------------------------------------------------

; The programs read MacroDir as text of the system's code page (ANSI), at
; most 247 bytes so that "\dyndata.ini" still fits in 260. Sets $R0 to the
; message that refuses $INSTDIR, or to "" when the folder will do.
; A character without a counterpart must not pass as a look-alike: under
; code page 932 the yen sign would otherwise become a backslash, and the
; programs would see another path. So the name is converted without
; best-fit characters and must convert back to itself. Under the UTF-8
; code page every name converts back, and only its length in UTF-8 bytes
; matters (that code page takes no best-fit flag).
Function CheckFolderName
  Push $0
  Push $1
  Push $2
  Push $3
  StrCpy $R0 ""
  System::Call 'kernel32::GetACP() i .r1'
  ${If} $1 = 65001
    StrCpy $1 0
  ${Else}
    StrCpy $1 0x400 ; WC_NO_BEST_FIT_CHARS
  ${EndIf}
  System::Call 'kernel32::WideCharToMultiByte(i 0, i r1, w "$INSTDIR", i -1, p 0, i 0, p 0, p 0) i .r0'
  ${If} $0 > 248
    StrCpy $R0 "$(FolderTooLong)"
  ${ElseIf} $0 = 0
    StrCpy $R0 "$(FolderNotAnsi)"
  ${Else}
    System::Alloc $0
    Pop $2
    System::Call 'kernel32::WideCharToMultiByte(i 0, i r1, w "$INSTDIR", i -1, p r2, i r0, p 0, p 0) i .r0'
    System::Call 'kernel32::MultiByteToWideChar(i 0, i 0, p r2, i -1, w .r3, i ${NSIS_MAX_STRLEN}) i .r1'
    System::Free $2
    ${If} $0 = 0
    ${OrIf} $1 = 0
    ${OrIf} $3 S!= $INSTDIR
      StrCpy $R0 "$(FolderNotAnsi)"
    ${EndIf}
  ${EndIf}
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

Function RefuseUnusableFolder
  Call CheckFolderName
  ${If} $R0 != ""
    MessageBox MB_OK|MB_ICONSTOP "$R0"
    Abort
  ${EndIf}
FunctionEnd

Function .onInit
  ; $INSTDIR is the default or the folder given with /D=.
  StrCpy $R9 $INSTDIR
  StrCpy $MacroDirWritten "1"
  StrCpy $FolderDecided "0"
  StrCpy $FolderText "$(ChooseFolder)"
  ReadRegStr $0 HKCU "${CONFIG_KEY}" "MacroDir"
  ReadRegStr $1 HKCU "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 != ""
    ; The macros look for the programs in the macro directory, so that is
    ; where they go. The value was there before; it stays ours only when
    ; an earlier installation of ours recorded it for this same folder.
    StrCpy $INSTDIR $0
    StrCpy $FolderDecided "1"
    StrCpy $FolderText "$(MacroDirDecides)"
    StrCpy $MacroDirWritten "0"
    ReadRegStr $2 HKCU "${UNINSTALL_KEY}" "MacroDirWritten"
    ${If} $2 == "1"
    ${AndIf} $1 == $0
      StrCpy $MacroDirWritten "1"
    ${EndIf}
  ${ElseIf} $1 != ""
    ; An update goes where the earlier installation is, so that none is
    ; left behind.
    StrCpy $INSTDIR $1
    StrCpy $FolderDecided "1"
    StrCpy $FolderText "$(UpgradeDecides)"
  ${EndIf}
  StrCpy $OldFolder ""
  StrCpy $SameFolder "0"
  ${If} $1 != ""
    ${If} $1 == $INSTDIR
      StrCpy $SameFolder "1"
    ${Else}
      StrCpy $OldFolder $1
    ${EndIf}
  ${EndIf}
  ; A new log for each run.
  Delete "${LOG}"
  ${If} $FolderDecided == "1"
  ${AndIf} $R9 != $INSTDIR
  ${AndIf} $R9 != "$LOCALAPPDATA\Programs\Quillbay"
    ${QBLog} "$(DGivesWay)$R9"
  ${EndIf}
FunctionEnd

Function LockDecidedFolder
  ${If} $FolderDecided == "1"
    FindWindow $0 "#32770" "" $HWNDPARENT
    GetDlgItem $1 $0 1019 ; the folder field
    EnableWindow $1 0
    GetDlgItem $1 $0 1001 ; Browse...
    EnableWindow $1 0
  ${EndIf}
FunctionEnd

; --- installing ---------------------------------------------------------------

; Writes one file of the release beside its final name.
!macro QB_EXTRACT NAME DIGEST
  ${If} $Failed != "1"
    ${Do}
      ClearErrors
      File "/oname=$INSTDIR\${NAME}${NEW}" "${STAGE}\${NAME}"
      ${IfNot} ${Errors}
        ${Break}
      ${EndIf}
      Push "$(CannotWrite)$INSTDIR\${NAME}${NEW}"
      Call AskRetry
    ${LoopUntil} $Failed == "1"
  ${EndIf}
!macroend

!macro QB_CHECK_REPLACEABLE NAME DIGEST
  ${If} $Failed != "1"
    Push "$INSTDIR\${NAME}"
    Call CheckReplaceable
  ${EndIf}
!macroend

!macro QB_PUT_IN_PLACE NAME DIGEST
  ${If} $Failed != "1"
    Push "${NAME}"
    Call PutInPlace
  ${EndIf}
!macroend

!macro QB_RECORD_DIGEST NAME DIGEST
  WriteRegStr HKCU "${UNINSTALL_KEY}" "SHA1 ${NAME}" "${DIGEST}"
!macroend

!macro QB_REMOVE_NEW NAME DIGEST
  Delete "$INSTDIR\${NAME}${NEW}"
!macroend

; Pops a path; a file there must be free to be replaced: no program runs
; it or holds it open (opened for writing with no sharing).
Function CheckReplaceable
  Exch $0
  Push $1
  ${If} ${FileExists} $0
    ${Do}
      ; GENERIC_WRITE, no sharing, OPEN_EXISTING
      System::Call 'kernel32::CreateFileW(w r0, i 0x40000000, i 0, p 0, i 3, i 0, p 0) p .r1'
      ${If} $1 <> -1
        System::Call 'kernel32::CloseHandle(p r1)'
        ${Break}
      ${EndIf}
      Push "$(InUse)$0"
      Call AskRetry
    ${LoopUntil} $Failed == "1"
  ${EndIf}
  Pop $1
  Pop $0
FunctionEnd

; Retries one step until it succeeds or the user cancels; the step is a
; rename (to "" for a delete).
Function MoveChecked
  Exch $1 ; to
  Exch
  Exch $0 ; from
  ${Do}
    ClearErrors
    ${If} $1 == ""
      Delete $0
    ${Else}
      Rename $0 $1
    ${EndIf}
    ${IfNot} ${Errors}
      ${Break}
    ${EndIf}
    Push "$(InUse)$0"
    Call AskRetry
  ${LoopUntil} $Failed == "1"
  Pop $0
  Pop $1
FunctionEnd

; Pops a file name below the folder and moves its new file into place. A
; file already there is replaced when an earlier installation here put it
; there unchanged. Any other file is moved into the backup folder; when the
; backup already holds that name, it holds the file that was there before
; the first installation, and the one in the folder took the place of ours.
Function PutInPlace
  Exch $0
  Push $1
  Push $2
  ${If} ${FileExists} "$INSTDIR\$0"
    StrCpy $1 ""
    ${If} $SameFolder == "1"
      ReadRegStr $1 HKCU "${UNINSTALL_KEY}" "SHA1 $0"
    ${EndIf}
    Push "$INSTDIR\$0"
    Call Digest
    Pop $2
    ${If} $1 != ""
    ${AndIf} $1 == $2
      Push "$INSTDIR\$0"
      Push ""
      Call MoveChecked
    ${ElseIf} ${FileExists} "$INSTDIR\${BACKUP}\$0"
      Push "$INSTDIR\$0"
      Push ""
      Call MoveChecked
    ${Else}
      CreateDirectory "$INSTDIR\${BACKUP}\tools"
      Push "$INSTDIR\$0"
      Push "$INSTDIR\${BACKUP}\$0"
      Call MoveChecked
      ${If} $Failed != "1"
        ${QBLog} "$(Replaced)$INSTDIR\$0"
      ${EndIf}
    ${EndIf}
  ${EndIf}
  ${If} $Failed != "1"
    Push "$INSTDIR\$0${NEW}"
    Push "$INSTDIR\$0"
    Call MoveChecked
  ${EndIf}
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

Section "Quillbay" SectionPrograms
  StrCpy $Failed "0"
  ; Silent installs and a decided folder pass no folder check on a page.
  Call CheckFolderName
  ${If} $R0 != ""
    ${QBLog} "$R0"
    MessageBox MB_OK|MB_ICONSTOP "$R0" /SD IDOK
    SetErrorLevel 2
    Abort
  ${EndIf}
  ${QBLog} "$(InstallingInto)$INSTDIR"

  ; 1. The new files beside their places; nothing else changes yet. A
  ;    file that cannot be written sets the error flag instead of showing
  ;    NSIS's own box: every step asks Retry/Cancel itself.
  CreateDirectory "$INSTDIR\tools"
  SetOutPath "$INSTDIR"
  SetOverwrite try
  !insertmacro QUILLBAY_FILES QB_EXTRACT
  ${If} $Failed != "1"
    ${Do}
      ClearErrors
      WriteUninstaller "$INSTDIR\${UNINSTALLER}${NEW}"
      ${IfNot} ${Errors}
        ${Break}
      ${EndIf}
      Push "$(CannotWrite)$INSTDIR\${UNINSTALLER}${NEW}"
      Call AskRetry
    ${LoopUntil} $Failed == "1"
  ${EndIf}

  ; 2. No file to be replaced may be in use.
  !insertmacro QUILLBAY_FILES QB_CHECK_REPLACEABLE
  ${If} $Failed != "1"
    Push "$INSTDIR\${UNINSTALLER}"
    Call CheckReplaceable
  ${EndIf}

  ; 3. An installation in another folder goes first, by its own
  ;    uninstaller, which runs in place and so cannot delete itself.
  ${If} $Failed != "1"
  ${AndIf} $OldFolder != ""
  ${AndIf} ${FileExists} "$OldFolder\${UNINSTALLER}"
    ${QBLog} "$OldFolder\${UNINSTALLER} /S"
    ClearErrors
    ExecWait '"$OldFolder\${UNINSTALLER}" /S _?=$OldFolder' $0
    ${If} ${Errors}
    ${OrIf} $0 != 0
      ${QBLog} "$(OldUninstallFailed)$OldFolder ($0)"
      StrCpy $Failed "1"
    ${Else}
      Delete "$OldFolder\${UNINSTALLER}"
      RMDir "$OldFolder"
    ${EndIf}
  ${EndIf}

  ${If} $Failed == "1"
    !insertmacro QUILLBAY_FILES QB_REMOVE_NEW
    Delete "$INSTDIR\${UNINSTALLER}${NEW}"
    RMDir "$INSTDIR\tools"
    RMDir "$INSTDIR"
    ${QBLog} "$(InstallFailed)"
    SetErrorLevel 2
    Abort
  ${EndIf}

  ; 4. Every file into its place.
  !insertmacro QUILLBAY_FILES QB_PUT_IN_PLACE
  ${If} $Failed != "1"
    ${If} ${FileExists} "$INSTDIR\${UNINSTALLER}"
      Push "$INSTDIR\${UNINSTALLER}"
      Push ""
      Call MoveChecked
    ${EndIf}
    Push "$INSTDIR\${UNINSTALLER}${NEW}"
    Push "$INSTDIR\${UNINSTALLER}"
    Call MoveChecked
  ${EndIf}
  RMDir "$INSTDIR\${BACKUP}\tools"
  RMDir "$INSTDIR\${BACKUP}"
  ${If} $Failed == "1"
    ; Only a program started after step 2 gets here; what is in place
    ; stays, and no new version is recorded.
    !insertmacro QUILLBAY_FILES QB_REMOVE_NEW
    Delete "$INSTDIR\${UNINSTALLER}${NEW}"
    SetErrorLevel 2
    Abort
  ${EndIf}

  ; 5. The registry, once every file is in place.
  ${If} $MacroDirWritten == "1"
    WriteRegStr HKCU "${CONFIG_KEY}" "MacroDir" "$INSTDIR"
  ${EndIf}
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Quillbay"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${UNINSTALLER}"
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
  ${If} ${FileExists} "$INSTDIR\${BACKUP}\*.*"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "BackupFolder" "$INSTDIR\${BACKUP}"
  ${EndIf}
  ; What each file held when installed, so that an update in this folder
  ; knows its predecessor's files.
  !insertmacro QUILLBAY_FILES QB_RECORD_DIGEST
SectionEnd

; --- uninstalling -------------------------------------------------------------

; Removes one file of ours (when unchanged) and puts back the file that
; the installer moved aside for it.
!macro QB_UNINSTALL_FILE NAME DIGEST
  Push "${NAME}"
  Push "${DIGEST}"
  Call un.RemoveFile
!macroend

; Pops a digest and a file name below the folder.
Function un.RemoveFile
  Exch $1 ; digest
  Exch
  Exch $0 ; name
  Push $2
  Push $3
  StrCpy $3 "$INSTDIR\${BACKUP}\$0"
  ${If} ${FileExists} "$INSTDIR\$0"
    Push "$INSTDIR\$0"
    Call un.Digest
    Pop $2
    ${If} $2 != $1
      ; Not what was installed: the user's file now, and it stays.
      ${QBLog} "$(KeptChanged)$INSTDIR\$0"
      StrCpy $3 ""
    ${Else}
      StrCpy $Failed "0"
      ${Do}
        ClearErrors
        Delete "$INSTDIR\$0"
        ${IfNot} ${Errors}
          ${Break}
        ${EndIf}
        Push "$(InUse)$INSTDIR\$0"
        Call un.AskRetry
      ${LoopUntil} $Failed == "1"
      ${If} $Failed == "1"
        StrCpy $Kept "1"
        StrCpy $3 ""
      ${EndIf}
    ${EndIf}
  ${EndIf}
  ${If} $3 != ""
  ${AndIf} ${FileExists} $3
    ClearErrors
    Rename $3 "$INSTDIR\$0"
    ${If} ${Errors}
      StrCpy $Kept "1"
    ${EndIf}
  ${EndIf}
  Pop $3
  Pop $2
  Pop $0
  Pop $1
FunctionEnd

Section "Uninstall"
  StrCpy $Kept "0"
  ; The registry entries belong to the installation recorded there; an
  ; uninstaller left in another folder removes only its own files.
  ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 == $INSTDIR
    StrCpy $R8 "1"
  ${Else}
    StrCpy $R8 "0"
  ${EndIf}

  !insertmacro QUILLBAY_FILES QB_UNINSTALL_FILE
  RMDir "$INSTDIR\${BACKUP}\tools"
  RMDir "$INSTDIR\${BACKUP}"
  RMDir "$INSTDIR\tools"

  ${If} $Kept == "1"
    ${QBLog} "$(UninstallIncomplete)"
    SetErrorLevel 2
    Abort
  ${EndIf}

  ${If} $R8 == "1"
    ; MacroDir goes only when this installation recorded it and it still
    ; names this folder; the keys above it go only when nothing else is
    ; in them.
    ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "MacroDirWritten"
    ReadRegStr $1 HKCU "${CONFIG_KEY}" "MacroDir"
    ${If} $0 == "1"
    ${AndIf} $1 == $INSTDIR
      DeleteRegValue HKCU "${CONFIG_KEY}" "MacroDir"
    ${EndIf}
    ; The format menu is derived from another front end's settings and is
    ; built again on demand.
    DeleteRegKey HKCU "${PRODUCT_KEY}\FormatMenu"
    DeleteRegKey /ifempty /ifnovalues HKCU "${CONFIG_KEY}"
    DeleteRegKey /ifempty /ifnovalues HKCU "${PRODUCT_KEY}"
    DeleteRegKey /ifempty /ifnovalues HKCU "Software\Corve_Macro"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
  ${Else}
    ${QBLog} "$(NotCurrent)"
  ${EndIf}

  Delete "$INSTDIR\${UNINSTALLER}"
  ; Only when empty: dyndata.ini and the macro package stay, and with them
  ; the folder.
  RMDir "$INSTDIR"
SectionEnd
