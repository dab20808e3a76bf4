# bash completion for refloq-cli: commands, their options, and files for
# the options that take one.  Addresses: "USB" (IPv4 addresses are typed).

_refloq_cli() {
  local cur prev words cword
  _init_completion || return

  local commands="search status inventory login update recover firmware history"
  local command="" i
  for ((i = 1; i < cword; i++)); do
    case ${words[i]} in
      -*) ;;
      *)
        command=${words[i]}
        break
        ;;
    esac
  done

  case $prev in
    --addresses | --package | --report | --retry-failed | --trace)
      _filedir
      return
      ;;
    --max-parallel | --max-failures | --expect-version | --expect-sha256 | --deadline)
      return
      ;;
  esac

  local options
  case $command in
    "") options="--json --help --version" ;;
    search | status | login) options="--addresses --help" ;;
    inventory) options="--password-stdin --expect-version --addresses --help" ;;
    update)
      options="--password-stdin --package --addresses --max-parallel
        --max-failures --dry-run --report --retry-failed --trace
        --expect-version --expect-sha256 --deadline --help"
      ;;
    recover) options="--trace --help" ;;
    firmware) options="--package --help" ;;
    history) options="--help" ;;
  esac

  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "$options" -- "$cur"))
  elif [[ -z $command ]]; then
    COMPREPLY=($(compgen -W "$commands" -- "$cur"))
  else
    case $command in
      status | update | inventory) COMPREPLY=($(compgen -W "USB" -- "$cur")) ;;
    esac
  fi
} && complete -F _refloq_cli refloq-cli
